// The bucket copy against a small model of what a good pass must leave, over random changes at the source.
#include <functional>
#include <map>
#include <random>
#include <set>

#include "hl-datastore/privacy_filter.h"
#include "hl-sync/engine/bucket_copy.h"
#include "hl-sync/engine/copy_store_test.h"

namespace hl::sync {
namespace {

constexpr Duration kWindow = std::chrono::days(7);

// As stores tell which is newer: the later start, and of equal starts the earlier end.
bool is_older(const Event& a, const Event& b) {
    return std::tie(a.timestamp, b.duration) < std::tie(b.timestamp, a.duration);
}

// The instants of `events` where something reaches past `edge`.
std::set<Timestamp> reaching_past(const Events& events, Timestamp edge) {
    std::set<Timestamp> instants;
    for (const Event& event : events) {
        if (event_end_time(event) > edge) instants.insert(event.timestamp);
    }
    return instants;
}

// What a good pass promises: the destination ends up with the source's events, less what does not travel.
// With a start date the source counts as holding only what begins from then on, and each instant before it
// where something reaches past it. Let n be the start of the destination's newest event, r its end, and w a
// week before r, or n if that is earlier. An instant up to n that the destination lacks stays behind unless
// it begins from w on, an event there reaches w, or something there reaches past r. At an instant that only
// the destination holds, its events stay: that deletion does not travel. And of an instant that both hold
// before w, where nothing on either side reaches w, the destination keeps what it has. What it takes of the
// source, it holds as its privacy rules store it.
Events expected_pass(const Events& held, const Events& all_offered, std::optional<Timestamp> start,
                     const datastore::PrivacyRules& rules) {
    const std::set<Timestamp> under_way = start ? reaching_past(all_offered, *start) : std::set<Timestamp>{};
    Events dated;
    std::ranges::copy_if(all_offered, std::back_inserter(dated), [&](const Event& event) {
        return !start || event.timestamp >= *start || under_way.contains(event.timestamp);
    });
    const Events& offered = dated;

    Events expected;
    const auto take = [&](const Event& event) {
        if (std::optional<Event> stored = datastore::apply_privacy_filters_to_event(rules, "b", event))
            expected.push_back(std::move(*stored));
    };
    if (held.empty()) {
        std::ranges::for_each(offered, take);
        return expected;
    }
    const Event& newest = *std::ranges::max_element(held, is_older);
    const Timestamp resume_point = event_end_time(newest);
    const Timestamp window = std::min(resume_point - kWindow, newest.timestamp);
    const std::set<Timestamp> reaching = reaching_past(offered, resume_point);

    std::set<Timestamp> held_instants;
    std::set<Timestamp> offered_instants;
    std::set<Timestamp> seen;
    for (const auto& [events, instants] :
         {std::pair{&held, &held_instants}, std::pair{&offered, &offered_instants}}) {
        for (const Event& event : *events) {
            instants->insert(event.timestamp);
            if (event.timestamp >= window || event_end_time(event) >= window) seen.insert(event.timestamp);
        }
    }
    for (const Event& event : offered) {
        const Timestamp instant = event.timestamp;
        if (instant > newest.timestamp || seen.contains(instant) || reaching.contains(instant)) take(event);
    }
    for (const Event& event : held) {
        if (!offered_instants.contains(event.timestamp) || !seen.contains(event.timestamp))
            expected.push_back(event);
    }
    return expected;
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

// Three devices in a row, as a push and then a pull link them: a server, a staging database, a server, which
// may have privacy rules.
class Chain {
public:
    explicit Chain(std::string_view puller_rules = "[]")
        : puller_rules_(hl::test::must(datastore::parse_privacy_filter_rules(puller_rules))) {
        for (Store& device : devices) device.hold({});
        devices[2].set_privacy_rules(puller_rules);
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
            const std::optional<Timestamp> start = hop == 1 ? pull_start : std::nullopt;
            const Events before = into.events();
            const Events goal = expected_pass(before, from.events(), start,
                                              hop == 1 ? puller_rules_ : datastore::PrivacyRules{});

            into.writes_left = writes.value_or(1'000'000);
            const Result<BucketReport> copied = sync_bucket({from, "b"}, {into, "b"}, start);
            const bool stopped = into.writes_left < 0;
            into.writes_left = 1'000'000;
            const Events after = into.events();

            if (stopped) {
                expect_part_of(before, goal, after);
            } else {
                EXPECT_TRUE(copied) << copied.error();
                EXPECT_EQ(described(after), described(goal));
            }
        }
    }

    // As the user of the last device changes them.
    void set_puller_rules(std::string_view rules) {
        puller_rules_ = hl::test::must(datastore::parse_privacy_filter_rules(rules));
        devices[2].set_privacy_rules(rules);
    }

    // The last device begins again, and pulls from `start` on.
    void pull_anew_from(Timestamp start) {
        devices[2].hold({});
        pull_start = start;
    }

private:
    std::array<Store, 3> devices{{
        {spawn_datastore_worker(datastore::DatastoreOpenMode::Memory), true},
        {spawn_datastore_worker(datastore::DatastoreOpenMode::Memory), false},
        {spawn_datastore_worker(datastore::DatastoreOpenMode::Memory), false},
    }};
    std::optional<Timestamp> pull_start;
    datastore::PrivacyRules puller_rules_;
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
        switch (events.empty() ? 0 : below(17)) {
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
            case 11:
            case 12: return add_behind(events);
            case 13: return add_longer_than_the_window(events);
            case 14: return remove_beside_a_twin(events);
            case 15:
                if (below(2) == 0) return add_of_negative_length(events);
                [[fallthrough]];
            default: source_.remove(*pick(events).id);
        }
    }

    // Within a few seconds of one of the source's instants.
    Timestamp some_instant() {
        const Events events = source_.events();
        if (events.empty()) return second(0);
        return pick(events).timestamp + std::chrono::seconds(below(7) - 3);
    }

    int below(int bound) { return std::uniform_int_distribution(0, bound - 1)(random_); }

private:
    // Numbers, which privacy rules pass over, and texts, which they may match.
    EventData data() {
        const bool number = below(2) == 0;
        const int value = below(3);
        if (number) return json::Object{{"u", value}};
        return json::Object{{"app", std::to_string(value)}};
    }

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

    // Often at an instant that holds others already, and past the end of them all.
    void add_behind(const Events& events) {
        const Timestamp start = pick(events).timestamp - std::chrono::seconds(below(2) * below(10));
        const Timestamp end = event_end_time(*std::ranges::max_element(events, {}, event_end_time));
        source_.write({{.timestamp = start,
                        .duration = end - start + std::chrono::seconds(below(20)),
                        .data = data()}});
    }

    // As heartbeats and imports may store it: after the newest start and often ending before it, or at an
    // instant that holds others; now and then so long that it ends before the week that it begins in.
    void add_of_negative_length(const Events& events) {
        const Timestamp start = below(3) == 0 ? pick(events).timestamp
                                              : events.front().timestamp + std::chrono::seconds(1 + below(5));
        const Duration length = below(4) == 0 ? kWindow + std::chrono::seconds(below(2 * 86'400))
                                              : std::chrono::seconds(1 + below(20));
        source_.write({{.timestamp = start, .duration = -length, .data = data()}});
    }

    void add_longer_than_the_window(const Events& events) {
        source_.write({{.timestamp = pick(events).timestamp - std::chrono::seconds(below(5)),
                        .duration = kWindow + std::chrono::seconds(below(2 * 86'400)),
                        .data = data()}});
    }

    void remove_beside_a_twin(const Events& events) {
        std::map<Timestamp, int> at;
        for (const Event& event : events) ++at[event.timestamp];
        Events twins;
        std::ranges::copy_if(events, std::back_inserter(twins),
                             [&](const Event& event) { return at[event.timestamp] > 1; });
        source_.remove(*pick(twins.empty() ? events : twins).id);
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

class BucketCopyModelRandom : public testing::TestWithParam<unsigned> {
protected:
    // `midway` is called once, half way through.
    void make_changes(Chain& chain, const std::function<void()>& midway = {}) {
        RandomChanges changes(chain.source(), GetParam());
        for (int step = 0; step < 40 && !HasFailure(); ++step) {
            SCOPED_TRACE(step);
            if (step == 20 && midway) midway();
            changes.make_one(GetParam() % 4 == 0 && step >= 30);
            if (changes.below(15) == 0) chain.pull_anew_from(changes.some_instant());
            chain.pass(changes.below(4) == 0 ? std::optional(changes.below(4)) : std::nullopt);
        }
        chain.pass();
        chain.pass();
    }
};

TEST_P(BucketCopyModelRandom, EveryPassLeavesWhatTheModelAllows) {
    Chain chain;
    make_changes(chain);
}

// The value that a rule gives stays as it is, or the destination could hold as given what its rules would
// now store otherwise, which the model does not foresee.
TEST_P(BucketCopyModelRandom, EveryPassLeavesWhatTheModelAllowsBesideRulesThatDropOrMakeOneEventLikeAnother) {
    Chain chain(R"([{"enabled": true, "field": "app", "pattern": "^0$", "action": "drop"},
                    {"enabled": true, "field": "app", "pattern": "^1$", "action": "redact", "replacement": "2"}])");
    make_changes(chain);
}

// What the removed rule dropped in the week before the resume point is stored then; older events stay
// behind.
TEST_P(BucketCopyModelRandom, EveryPassLeavesWhatTheModelAllowsWhenADropRuleIsRemoved) {
    constexpr auto kRedact = R"({"enabled": true, "field": "app", "pattern": "^1$", "action": "redact",
                                 "replacement": "2"})";
    Chain chain(fmt::format(
        R"([{{"enabled": true, "field": "app", "pattern": "^0$", "action": "drop"}}, {}])", kRedact));
    make_changes(chain, [&] { chain.set_puller_rules(fmt::format("[{}]", kRedact)); });
}

INSTANTIATE_TEST_SUITE_P(Seed, BucketCopyModelRandom, testing::Range(1U, 65U));

}  // namespace
}  // namespace hl::sync
