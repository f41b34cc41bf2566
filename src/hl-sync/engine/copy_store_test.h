// Stores and events for the tests of the bucket copy.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "hl-datastore/datastore.h"
#include "hl-datastore/privacy_filter.h"
#include "hl-sync/engine/database_access.h"
#include "hl-sync/engine/pager.h"
#include "support/results.h"

namespace hl::sync {

using Events = std::vector<Event>;

inline Timestamp second(int n) {
    return Timestamp::from_unix_seconds(1'700'000'000 + n);
}

inline Event span(int from, int to, json::Value what = "x") {
    return {.timestamp = second(from),
            .duration = std::chrono::seconds(to - from),
            .data = json::Object{{"what", what}}};
}

template <class Make>
inline Events generate(int count, Make make) {
    Events events;
    for (int i = 0; i < count; ++i) events.push_back(make(i));
    return events;
}

// A real database, which can be paged as the server has to be and can stop taking writes.
class Store : public DatabaseAccess {
public:
    Store(datastore::DatastoreHandle handle, bool like_server)
        : DatabaseAccess(handle), handle_(std::move(handle)), like_server_(like_server) {}

    Result<> for_each_page(std::string_view id, std::optional<Timestamp> from, PageVisitor visit) override {
        return like_server_ ? page_oldest_first({*this, id}, from, visit)
                            : DatabaseAccess::for_each_page(id, from, visit);
    }
    Result<Events> get_events(std::string_view id, const datastore::EventSelection& selection) override {
        ++reads;
        ++requests;
        return DatabaseAccess::get_events(id, selection);
    }
    Result<Event> get_event(std::string_view id, std::int64_t event_id) override {
        ++reads;
        ++requests;
        ++fetched[event_id];
        return DatabaseAccess::get_event(id, event_id);
    }
    Result<StoredForms> as_stored(std::string_view id, std::span<const Event> events) override {
        return rules_unknown ? StoredForms() : DatabaseAccess::as_stored(id, events);
    }
    Result<std::int64_t> count_events(std::string_view id, Timestamp start,
                                      std::optional<Timestamp> end) override {
        ++requests;
        return DatabaseAccess::count_events(id, start, end);
    }
    Result<> insert_events(std::string_view id, Events events) override {
        EXPECT_LE(events.size(), kPageSize);
        return writes_left-- > 0 ? DatabaseAccess::insert_events(id, std::move(events)) : fail("stopped");
    }
    Result<> heartbeat(std::string_view id, const Event& event, double pulsetime) override {
        ++heartbeats;
        return writes_left-- > 0 ? DatabaseAccess::heartbeat(id, event, pulsetime) : fail("stopped");
    }
    Result<> delete_events(std::string_view id, std::span<const std::int64_t> event_ids) override {
        return writes_left-- > 0 ? DatabaseAccess::delete_events(id, event_ids) : fail("stopped");
    }

    // Replaces what the bucket holds.
    void hold(Events events) {
        std::ignore = handle_.delete_bucket("b");
        hl::test::must(handle_.create_bucket({.id = "b", .events = TryVec{std::move(events)}}));
    }

    // As the user sets them.
    void set_privacy_rules(std::string_view rules) const {
        hl::test::must(handle_.set_key_value(datastore::kPrivacyFiltersKey, rules));
        hl::test::must(handle_.reload_privacy_filters());
    }

    [[nodiscard]] Events events() const { return hl::test::must(handle_.get_events("b")); }

    // As a watcher or an editor writes: an event with an id replaces the one that has it.
    void write(Events events) const { hl::test::must(handle_.insert_events("b", std::move(events))); }
    void beat(Event event) const { hl::test::must(handle_.heartbeat("b", std::move(event), 0.0)); }
    void remove(std::int64_t id) const { hl::test::must(handle_.delete_events_by_id("b", std::array{id})); }

    // As a server whose setting of the rules is faulty, which goes on with those it had and cannot tell them.
    bool rules_unknown = false;
    int writes_left = 1'000'000;
    int heartbeats = 0;
    int reads = 0;                        // of events, by either call
    int requests = 0;                     // that read events or count them in an interval
    std::map<std::int64_t, int> fetched;  // by id

private:
    datastore::DatastoreHandle handle_;
    bool like_server_;
};

// In one order whatever their ids, and as texts that a failure can show.
inline std::vector<std::string> described(const Events& events) {
    std::vector<std::string> texts;
    for (const Event& event : events) {
        texts.push_back(fmt::format("{}+{} {}", (event.timestamp - second(0)).whole_seconds(),
                                    duration_as_seconds(event.duration), json::to_text(*event.data)));
    }
    std::ranges::sort(texts);
    return texts;
}

}  // namespace hl::sync
