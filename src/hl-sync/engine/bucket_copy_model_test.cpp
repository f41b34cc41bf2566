// The bucket copy against a small model of what a good pass must leave, over random changes at the source.
#include <functional>
#include <map>
#include <random>
#include <set>

#include "hl-sync/engine/bucket_copy.h"
#include "hl-sync/engine/copy_store_test.h"

namespace hl::sync {
namespace {

constexpr Duration kWindow = std::chrono::days(7);

struct Outcome {
    Events events;
    bool shrinks = false;
};

// As stores tell which is newer: the later start, and of equal starts the earlier end.
bool is_older(const Event& a, const Event& b) {
    return std::tie(a.timestamp, b.duration) < std::tie(b.timestamp, a.duration);
}

// What a good pass makes of the destination's events, `held`. What begins after the start of its newest event
// arrives whole. An instant that both sides hold, from a week before the resume point up to that start, ends
// up holding what the source holds there. Of an event that began before the resume point at any other
// instant, only the tail from there arrives, unless the destination holds it already. Nothing else changes,
// so deletions and events filled in behind do not travel.
Outcome expected_pass(const Events& held, const Events& offered) {
    if (held.empty()) return {offered};
    const Event& newest = *std::ranges::max_element(held, is_older);
    const Timestamp resume_point = event_end_time(newest);
    const Timestamp from = std::min(resume_point - kWindow, newest.timestamp);

    std::set<Timestamp> held_instants;
    for (const Event& event : held) held_instants.insert(event.timestamp);
    std::set<Timestamp> shared;
    for (const Event& event : offered) {
        if (held_instants.contains(event.timestamp) && event.timestamp >= from &&
            event.timestamp <= newest.timestamp)
            shared.insert(event.timestamp);
    }

    Outcome outcome;
    std::multiset<std::pair<Timestamp, std::string>> held_tails;
    for (const Event& event : held) {
        if (shared.contains(event.timestamp)) continue;
        outcome.events.push_back(event);
        if (event_end_time(event) >= resume_point)
            held_tails.emplace(event_end_time(event), json::to_text(*event.data));
    }
    for (Event event : offered) {
        if (shared.contains(event.timestamp) || event.timestamp > newest.timestamp) {
            outcome.events.push_back(event);
        } else if (event_end_time(event) >= resume_point &&
                   held_tails.extract({event_end_time(event), json::to_text(*event.data)}).empty()) {
            move_start(event, resume_point);
            outcome.events.push_back(event);
        }
    }
    outcome.shrinks = outcome.events.size() < held.size();
    return outcome;
}

// A stopped copy may have done part of what a good one does, and nothing else: of each event, there are as
// many as before, as many as there should be, or a number in between.
void expect_part_of(const Events& before, const Events& goal, const Events& after) {
    std::map<std::string, std::array<int, 3>> counts;
    for (const std::string& text : described(before)) ++counts[text][0];
    for (const std::string& text : described(goal)) ++counts[text][1];
    for (const std::string& text : described(after)) ++counts[text][2];
    for (const auto& [text, count] : counts) {
        EXPECT_GE(count[2], std::min(count[0], count[1])) << text;
        EXPECT_LE(count[2], std::max(count[0], count[1])) << text;
    }
}

// Three devices in a row, as a push and then a pull link them: a server, a staging database, a server.
class Chain {
public:
    Chain() {
        for (Store& device : devices) device.hold({});
    }

    Store& source() { return devices[0]; }
    [[nodiscard]] Events held_at(std::size_t device) const { return devices.at(device).events(); }

    // Each hop in turn, which stops after `writes` writes when one is given; each is checked against the
    // model.
    void pass(std::optional<int> writes = {}) {
        for (std::size_t hop = 0; hop < 2; ++hop) {
            SCOPED_TRACE(hop == 0 ? "push" : "pull");
            Store& from = devices.at(hop);
            Store& into = devices.at(hop + 1);
            const Events before = into.events();
            const Outcome goal = expected_pass(before, from.events());

            into.writes_left = writes.value_or(1'000'000);
            const Result<BucketReport> copied = sync_bucket({from, "b"}, {into, "b"}, {});
            const bool stopped = into.writes_left < 0;
            into.writes_left = 1'000'000;
            const Events after = into.events();

            if (stopped) {
                expect_part_of(before, goal.events, after);
            } else if (goal.shrinks) {
                EXPECT_EQ(copied ? "" : copied.error(),
                          fmt::format("Event count of bucket 'b' shrank during sync ({} -> {})",
                                      before.size(), goal.events.size()));
                EXPECT_EQ(described(after), described(goal.events));
            } else {
                EXPECT_TRUE(copied) << copied.error();
                EXPECT_EQ(described(after), described(goal.events));
            }
        }
    }

private:
    std::array<Store, 3> devices{{
        {spawn_datastore_worker(datastore::DatastoreOpenMode::Memory), true},
        {spawn_datastore_worker(datastore::DatastoreOpenMode::Memory), false},
        {spawn_datastore_worker(datastore::DatastoreOpenMode::Memory), false},
    }};
};

Event span_of(int from, int to, std::string_view key, json::Value value) {
    return {.timestamp = second(from),
            .duration = std::chrono::seconds(to - from),
            .data = json::Object{{std::string(key), std::move(value)}}};
}

Event u(int from, int to, int value) {
    return span_of(from, to, "u", value);
}

Event app(int from, int to, std::string_view value) {
    return span_of(from, to, "app", std::string(value));
}

// The event of the source that begins at `start` and has `data`.
const Event& find(const Events& events, const Event& like) {
    const auto found = std::ranges::find_if(events, [&](const Event& event) {
        return event.timestamp == like.timestamp && event.data == like.data;
    });
    EXPECT_NE(found, events.end());
    return *found;
}

Event with_id(Event event, const Event& of) {
    event.id = of.id;
    return event;
}

TEST(BucketCopyModel, CarriesOverWhatChangesNearTheResumePoint) {
    const struct {
        const char* what;
        Events recorded;
        std::function<void(Store&)> change;
        Events wanted;
    } cases[] = {
        {"an older event grows by replacement",
         {u(0, 0, 1), app(0, 0, "z"), u(5, 7, 2)},
         [](Store& source) { source.write({with_id(u(0, 3, 1), find(source.events(), u(0, 0, 1)))}); },
         {u(0, 3, 1), app(0, 0, "z"), u(5, 7, 2)}},
        {"an older event grows past the resume point",
         {u(0, 0, 1), app(0, 0, "z"), u(5, 7, 2)},
         [](Store& source) { source.write({with_id(u(0, 100, 1), find(source.events(), u(0, 0, 1)))}); },
         {u(0, 100, 1), app(0, 0, "z"), u(5, 7, 2)}},
        {"a new event is like one that was deleted",
         {app(0, 100, "z"), u(5, 7, 2)},
         [](Store& source) {
             source.remove(*find(source.events(), app(0, 100, "z")).id);
             source.write({app(7, 10, "z")});
         },
         {app(0, 100, "z"), u(5, 7, 2), app(7, 10, "z")}},
        {"the event at the resume point is edited",
         {app(0, 5, "a"), app(10, 10, "b")},
         [](Store& source) {
             source.write({with_id(app(10, 10, "edited"), find(source.events(), app(10, 10, "b")))});
         },
         {app(0, 5, "a"), app(10, 10, "edited")}},
        {"an event grows that shares its start",
         {u(0, 3, 1), app(0, 100, "z"), u(5, 7, 2)},
         [](Store& source) { source.write({with_id(u(0, 50, 1), find(source.events(), u(0, 3, 1)))}); },
         {u(0, 50, 1), app(0, 100, "z"), u(5, 7, 2)}},
        {"an event is edited beside an older twin",
         {u(0, 10, 1), u(7, 10, 1), span_of(20, 21, "b", 1)},
         [](Store& source) { source.write({with_id(u(7, 10, 3), find(source.events(), u(7, 10, 1)))}); },
         {u(0, 10, 1), u(7, 10, 3), span_of(20, 21, "b", 1)}},
        {"an event is edited that reaches past the resume point beside an older twin",
         {u(0, 30, 1), u(7, 30, 1), span_of(20, 21, "b", 1)},
         [](Store& source) { source.write({with_id(u(7, 30, 3), find(source.events(), u(7, 30, 1)))}); },
         {u(0, 30, 1), u(7, 30, 3), span_of(20, 21, "b", 1)}},
    };
    for (const auto& [what, recorded, change, wanted] : cases) {
        SCOPED_TRACE(what);
        Chain chain;
        chain.source().hold(recorded);
        chain.pass();
        change(chain.source());
        chain.pass();
        chain.pass();
        EXPECT_EQ(described(chain.held_at(1)), described(wanted));
        EXPECT_EQ(described(chain.held_at(2)), described(wanted));
    }
}

TEST(BucketCopyModel, AStoppedCopyLeavesNoAlteredEventAndIsCompleted) {
    // Wherever a batch ends, its newest event reaches into the next one.
    const Events recorded = generate(kPageSize + 50, [](int i) { return u(i, i + 3 + i % 4, i % 3); });
    for (int writes = 0; writes < 3; ++writes) {
        SCOPED_TRACE(writes);
        Chain chain;
        chain.source().hold(recorded);
        chain.pass(writes);
        EXPECT_TRUE(std::ranges::includes(described(recorded), described(chain.held_at(1))));
        chain.pass();
        chain.pass();
        EXPECT_EQ(described(chain.held_at(2)), described(recorded));
    }
}

// Random changes of the kinds a source sees, each followed by a pass that may stop.
class RandomChanges {
public:
    RandomChanges(Store& source, unsigned seed) : source_(source), random_(seed) {}

    // A run past a page costs every later pass, so it comes only when `long_run` allows it, and then once.
    void make_one(bool long_run) {
        Events events = source_.events();
        switch (events.empty() ? 0 : below(12)) {
            case 0:
            case 1:
            case 2:
            case 3: return add(events, 1 + below(3));
            case 4:
                if (long_run && !ran_long_) {
                    ran_long_ = true;
                    return add(events, static_cast<int>(kPageSize) + 1 + below(300));
                }
                return add(events, 1);
            case 5:
            case 6: return grow_newest(events);
            case 7:
            case 8: return grow(pick(events));
            case 9:
            case 10: return edit(pick(events));
            default: source_.remove(*pick(events).id);
        }
    }

    int below(int bound) { return std::uniform_int_distribution(0, bound - 1)(random_); }

private:
    EventData data() { return json::Object{{below(2) == 0 ? "u" : "app", below(3)}}; }

    // With ties, and often inside the newest event.
    void add(const Events& events, int count) {
        int start =
            events.empty() ? 0 : static_cast<int>((events.front().timestamp - second(0)).whole_seconds());
        Events added;
        for (int i = 0; i < count; ++i) {
            if (below(3) != 0) start += below(count > 100 ? 2 : 20);
            added.push_back(
                {.timestamp = second(start), .duration = std::chrono::seconds(below(16)), .data = data()});
        }
        source_.write(std::move(added));
    }

    void grow_newest(const Events& events) {
        const Event& newest = events.front();
        source_.beat({.timestamp = event_end_time(newest),
                      .duration = std::chrono::seconds(1 + below(30)),
                      .data = newest.data});
    }

    void grow(Event event) {
        event.duration += std::chrono::seconds(1 + below(60));
        source_.write({std::move(event)});
    }

    void edit(Event event) {
        event.data = data();
        source_.write({std::move(event)});
    }

    const Event& pick(const Events& events) {
        return events.at(static_cast<std::size_t>(below(static_cast<int>(events.size()))));
    }

    Store& source_;
    std::minstd_rand random_;
    bool ran_long_ = false;
};

class BucketCopyModelRandom : public testing::TestWithParam<unsigned> {};

TEST_P(BucketCopyModelRandom, EveryPassLeavesWhatTheModelAllows) {
    Chain chain;
    RandomChanges changes(chain.source(), GetParam());
    for (int step = 0; step < 40 && !HasFailure(); ++step) {
        SCOPED_TRACE(step);
        changes.make_one(GetParam() % 4 == 0 && step >= 30);
        chain.pass(changes.below(4) == 0 ? std::optional(changes.below(4)) : std::nullopt);
    }
    chain.pass();
    chain.pass();
}

INSTANTIATE_TEST_SUITE_P(Seed, BucketCopyModelRandom, testing::Range(1U, 17U));

}  // namespace
}  // namespace hl::sync
