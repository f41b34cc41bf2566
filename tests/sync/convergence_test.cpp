#include <atomic>
#include <future>
#include <map>

#include "support/fake_server.h"
#include "sync/device_test.h"

namespace hl::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

class Convergence : public SharedFolder {
protected:
    Device desktop{"desktop", shared};
};

TEST_F(Convergence, ThreeDevicesEndUpWithEachOthersFirstHandBuckets) {
    Device tablet("tablet", shared);
    laptop.record("window", {span(0, 10, "a"), span(10, 20, "b")});
    desktop.record("window", {span(5, 6, "日本語")});
    tablet.record("afk", {span(0, 100)});

    // The plain command writes one layout; with an option it writes the other and reads both.
    laptop.hl_sync({"sync"});
    desktop.hl_sync({"sync", "--mode", "both"});
    EXPECT_THAT(tablet.hl_sync({"sync", "--mode", "both"}),
                HasSubstr("Synced 3 events in from 2/2 peers (0 skipped, 0 failed); pushed 1 events\n"));

    laptop.beat("window", span(45, 45, "b"));
    laptop.hl_sync({"sync"});
    for (const Device* device : {&laptop, &desktop, &tablet}) device->hl_sync({"sync", "--mode", "pull"});

    EXPECT_THAT(laptop.buckets(),
                ElementsAre("afk-synced-from-tablet", "window", "window-synced-from-desktop"));
    EXPECT_THAT(tablet.buckets(),
                ElementsAre("afk", "window-synced-from-desktop", "window-synced-from-laptop"));
    EXPECT_EQ(laptop.events("window-synced-from-desktop"), desktop.events("window"));
    for (const Device* device : {&desktop, &tablet}) {
        EXPECT_EQ(device->events("window-synced-from-laptop"),
                  described({span(0, 10, "a"), span(10, 45, "b")}));
    }
}

TEST_F(Convergence, OptionsNarrowAPass) {
    laptop.record("window", {span(-86'400, -10), span(-5, 5), span(10, 20)});
    laptop.record("private", {span(0, 1)});
    laptop.hl_sync({"sync", "--buckets", "window", "--start-date", "2024-01-01"});
    put_file(shared / "other" / "sync.db", "not asked for");

    desktop.hl_sync({"sync", "--sync-db", platform::path_bytes(laptop.staging())});
    EXPECT_THAT(desktop.buckets(), ElementsAre("window-synced-from-laptop"));
    EXPECT_EQ(desktop.events("window-synced-from-laptop"), described({span(-5, 5), span(10, 20)}));
}

TEST_F(Convergence, APassFailsOnlyWhenNoPeerCanBePulled) {
    put_file(shared / "broken" / "sync.db", std::string(200, 'x'));
    put_history(shared / "newer" / "sync.db", {1});
    run_sql(shared / "newer" / "sync.db", "PRAGMA user_version = 7");
    const Outcome failed = run(desktop.command({"sync", "--mode", "both"}));
    EXPECT_EQ(failed.exit_code, 1U);
    EXPECT_THAT(failed.err,
                StartsWith("Error: \"all 1 discovered peers failed to open; last error: Failed to open"));
    EXPECT_THAT(desktop.hl_sync({"status"}),
                HasSubstr("shared / newer  skipped  incompatible database version: "));

    laptop.record("window", {span(0, 1)});
    laptop.hl_sync({"sync", "--mode", "push"});
    EXPECT_THAT(desktop.hl_sync({"sync", "--mode", "pull"}),
                HasSubstr("Pulled 1 new events from 1/3 peers (1 skipped, 1 failed)"));
}

TEST_F(Convergence, ThePlainCommandPullsByHostFolder) {
    put_history(shared / "one" / "a" / "sync.db", {1, 2});
    put_file(shared / "two" / "b" / "sync.db", std::string(200, 'x'));

    const Outcome stopped = run(laptop.command({"sync", "--host", "one,two,three"}));
    EXPECT_EQ(stopped.exit_code, 1U);
    EXPECT_THAT(laptop.hl_sync({"status"}),
                HasSubstr("imported  +2 events\nwarnings:\n  ! pull from two failed: "));
    EXPECT_EQ(must(platform::list_folder(shared)).size(), 2U) << "nothing is pushed after a failed pull";

    EXPECT_THAT(laptop.hl_sync({"sync"}),
                HasSubstr("Synced 0 events in from 1/2 peers (0 skipped, 1 failed)"));
    must(platform::remove_tree(shared));
    put_file(shared / "two" / "b" / "sync.db", std::string(200, 'x'));
    EXPECT_THAT(run(laptop.command({"sync"})).err, StartsWith("Error: \"all 1 peers failed; last error: "));
}

// A peer that moved to another version, or whose file is still empty, is that device's own affair: this one
// goes on pulling the others and pushing its own history.
TEST_F(Convergence, ThePlainCommandSkipsAPeerThatThisVersionCannotReadAndStillPushes) {
    laptop.record("own", {span(0, 1)});
    const fs::path other = shared / "other" / "newer" / "sync.db";
    const struct {
        const char* kind;
        std::function<void()> put;
    } unreadable[] = {
        {"version 7", [&] { put_history(other, {1}), run_sql(other, "PRAGMA user_version = 7"); }},
        {"version 3", [&] { put_history(other, {1}), run_sql(other, "PRAGMA user_version = 3"); }},
        {"empty", [&] { put_file(other); }},
    };
    for (const auto& [kind, put] : unreadable) {
        for (const bool beside_readable : {false, true}) {
            const std::string hosts = beside_readable ? "other,one" : "other";
            for (const Arguments& command : {Arguments{"sync"}, Arguments{"sync", "--host", hosts}}) {
                must(platform::remove_tree(shared));
                put();
                if (beside_readable) put_history(shared / "one" / "peer" / "sync.db", {1});
                const Outcome outcome = run(laptop.command(command));
                const std::string what = fmt::format("{} {}\n{}", kind, fmt::join(command, " "), outcome.err);
                EXPECT_EQ(outcome.exit_code, 0U) << what;
                EXPECT_THAT(
                    outcome.out,
                    HasSubstr(beside_readable ? "from 1/2 peers (1 skipped, 0 failed); pushed 1 events\n"
                                              : "from 0/1 peers (1 skipped, 0 failed); pushed 1 events\n"))
                    << what;
                EXPECT_THAT(laptop.hl_sync({"status"}),
                            HasSubstr("other / newer  skipped  incompatible database version: "))
                    << what;
            }
        }
    }
    EXPECT_THAT(laptop.buckets(), ElementsAre("own", "window-synced-from-host"));
}

// Passes each request on to the device's server, and calls `then` once the server has answered it.
std::unique_ptr<FakeServer> relay_to(Device& device, std::function<void(const SeenRequest&)> then) {
    return std::make_unique<FakeServer>([&device, then = std::move(then)](const SeenRequest& request) {
        const std::vector<std::string_view> line = split(request.line, " ");
        const HttpReply reply = http_request(
            device.server().port(),
            {.method = std::string(line[0]), .target = std::string(line[1]), .body = request.body});
        then(request);
        return json_reply(reply.body, reply.status);
    });
}

// Runs hl-sync through a relay to its server, and kills it while it waits for the answer to the first request
// that `is_fatal` picks. The server has served that request.
void kill_during(Device& device, const Arguments& arguments,
                 std::function<bool(const SeenRequest&)> is_fatal) {
    std::promise<void> reached;
    std::promise<void> killed;
    const auto relay = relay_to(device, [&](const SeenRequest& request) {
        if (is_fatal(request)) {
            reached.set_value();
            killed.get_future().wait();
        }
    });
    Program program(device.command(arguments, {}, relay->port()));
    EXPECT_EQ(reached.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready)
        << program.out();
    program.kill();
    killed.set_value();
}

TEST_F(Convergence, APullWithNothingNewRewritesNothing) {
    // Seven weeks, whose duration a double of seconds cannot hold to the nanosecond.
    const Event morning = span(9 * 3600, 9 * 3600, "away");
    laptop.record("afk", {});
    laptop.beat("afk", morning);
    laptop.beat("afk",
                {.timestamp = morning.timestamp + std::chrono::days(50) + Duration::from_nanos(790'241'758),
                 .data = morning.data},
                4'320'010);
    laptop.record("window", {span(0, 10, "secret plan"), span(10, 20, "mail")});
    desktop.set("privacy_filters",
                R"([{"enabled": true, "field": "what", "pattern": "secret", "action": "redact",
                     "replacement": "hidden"}])");

    laptop.hl_sync({"sync", "--mode", "push"});
    desktop.hl_sync({"sync", "--mode", "pull"});
    const std::string afk = desktop.stored("afk-synced-from-laptop");
    const std::string window = desktop.stored("window-synced-from-laptop");
    ASSERT_THAT(window, HasSubstr("hidden"));

    const Outcome again = run(desktop.command({"sync", "--mode", "pull"}));
    EXPECT_EQ(again.exit_code, 0U);
    EXPECT_THAT(again.out + again.err, testing::Not(HasSubstr("Reconciled")));
    EXPECT_EQ(desktop.stored("afk-synced-from-laptop"), afk);
    EXPECT_EQ(desktop.stored("window-synced-from-laptop"), window);

    // Rules made later leave what is stored as it is.
    desktop.set("privacy_filters",
                R"([{"enabled": true, "field": "what", "pattern": "secret", "action": "redact",
                     "replacement": "hidden"},
                    {"enabled": true, "field": "what", "pattern": "away", "action": "drop"},
                    {"enabled": true, "field": "what", "pattern": "mail", "action": "redact",
                     "replacement": "hidden"}])");
    EXPECT_EQ(run(desktop.command({"sync", "--mode", "pull"})).exit_code, 0U);
    EXPECT_EQ(desktop.stored("afk-synced-from-laptop"), afk);
    EXPECT_EQ(desktop.stored("window-synced-from-laptop"), window);
}

TEST_F(Convergence, APullBesideAFaultyRulesSettingLosesAndRewritesNothing) {
    desktop.set("privacy_filters", R"json([{"enabled": true, "field": "what", "pattern": "Bank",
                                           "action": "redact", "replacement": "(hidden)"}])json");
    laptop.record("window", {span(0, 600, "Bank A")});
    laptop.import("negative", {span(900, 800, "Bank C")});
    laptop.hl_sync({"sync", "--mode", "push"});
    desktop.hl_sync({"sync", "--mode", "pull"});
    // The server refuses such a list, but another program or an older version may have stored it: the server
    // then starts without rules, and a pass cannot tell what they would have made of an event.
    EXPECT_EQ(desktop.server().stop().exit_code, 0U);
    run_sql(desktop.home().server_dir() / "sqlite.db",
            R"(UPDATE key_value SET value = '[{"enabled": true}]' WHERE key = 'settings.privacy_filters')");
    desktop.server().start();

    // Stored alike, the one inside the newest would be joined to it by a heartbeat. The new one of negative
    // length is what an import would pass over as held, were it redacted; the one beside it cannot be told
    // from the redacted one that is stored, which stays.
    laptop.record("window", {span(300, 500, "Bank B"), span(1200, 1800, "notes")});
    laptop.import("negative", {span(900, 800, "Bank D")});
    laptop.hl_sync({"sync", "--mode", "push"});
    const Outcome pulled = run(desktop.command({"sync", "--mode", "pull"}));
    EXPECT_EQ(pulled.exit_code, 0U);
    EXPECT_EQ(split(pulled.out + pulled.err, "Failed to parse privacy_filters setting").size(), 2U);
    EXPECT_EQ(desktop.events("window-synced-from-laptop"),
              described({span(0, 600, "(hidden)"), span(300, 500, "Bank B"), span(1200, 1800, "notes")}));
    const Event hidden = span(900, 800, "(hidden)");
    EXPECT_EQ(desktop.events("negative-synced-from-laptop"),
              described({hidden, span(900, 800, "Bank C"), span(900, 800, "Bank D")}));

    // While the rules stay unreadable, a further pass can tell the copies apart no better, and leaves them.
    std::map<std::string, std::string> settled;
    for (const char* bucket : {"window-synced-from-laptop", "negative-synced-from-laptop"})
        settled[bucket] = desktop.stored(bucket);
    const Outcome again = run(desktop.command({"sync", "--mode", "pull"}));
    EXPECT_EQ(again.exit_code, 0U);
    EXPECT_THAT(again.out + again.err, testing::Not(HasSubstr("Reconciled")));
    for (const auto& [bucket, stored] : settled) EXPECT_EQ(desktop.stored(bucket), stored);

    desktop.set("privacy_filters", R"json([{"enabled": true, "field": "what", "pattern": "Bank",
                                           "action": "redact", "replacement": "(hidden)"}])json");
    // With the rules readable again, the redacted copy stands for the event that it was made of, and the
    // copy in the clear beside it goes; what the server stored as its own stays, as stored events do.
    desktop.hl_sync({"sync", "--mode", "pull"});
    EXPECT_EQ(desktop.events("negative-synced-from-laptop"), described({hidden, span(900, 800, "Bank D")}));
    EXPECT_EQ(desktop.events("window-synced-from-laptop"),
              described({span(0, 600, "(hidden)"), span(300, 500, "Bank B"), span(1200, 1800, "notes")}));
}

TEST_F(Convergence, AnEventOfNegativeLengthTravels) {
    laptop.record("window", {span(100, 700, "a")});
    laptop.hl_sync({"sync", "--mode", "push"});
    desktop.hl_sync({"sync", "--mode", "pull"});

    // It begins after the newest that the desktop holds, and ends before that one begins.
    laptop.record("window", {span(200, 260, "b")});
    laptop.beat("window", span(300, 50, "c"), 0);
    laptop.hl_sync({"sync", "--mode", "push"});
    EXPECT_THAT(desktop.hl_sync({"sync", "--mode", "pull"}), HasSubstr("Pulled 2 new events"));
    EXPECT_EQ(desktop.events("window-synced-from-laptop"), laptop.events("window"));
}

TEST_F(Convergence, AnEventOfNegativeLengthArrivesOfItsOwnBesideALikeOne) {
    const Event like = span(0, 60, "a");
    const Event inside = span(30, 25, "a");
    const struct {
        const char* bucket;
        Events first;  // each copied before the rest
        Events then;
    } cases[] = {
        {"both-new", {}, {like, inside}},
        {"after-the-newest-start", {like}, {inside}},
        {"at-the-newest-start", {like}, {span(0, -5, "a")}},
        {"beside-one-alike", {like, inside}, {inside}},
    };
    for (const auto& [bucket, first, then] : cases) {
        laptop.record(bucket, {span(-100, -90, "older")});
        laptop.import(bucket, first);
    }
    laptop.hl_sync({"sync", "--mode", "push"});
    desktop.hl_sync({"sync", "--mode", "pull"});

    for (const auto& [bucket, first, then] : cases) {
        for (const Event& event : then) {
            // An import passes over an event that the bucket holds alike; a heartbeat stores this one.
            if (std::ranges::find(first, event) != first.end()) {
                laptop.beat(bucket, event, 0);
            } else {
                laptop.import(bucket, {event});
            }
        }
    }
    laptop.hl_sync({"sync", "--mode", "push"});
    desktop.hl_sync({"sync", "--mode", "pull"});
    for (const auto& [bucket, first, then] : cases) {
        SCOPED_TRACE(bucket);
        Events all{span(-100, -90, "older")};
        all.insert(all.end(), first.begin(), first.end());
        all.insert(all.end(), then.begin(), then.end());
        EXPECT_EQ(laptop.events(bucket), described(all)) << "as the source holds it";
        EXPECT_EQ(desktop.events(std::string(bucket) + "-synced-from-laptop"), described(all));
    }

    const Outcome again = run(desktop.command({"sync", "--mode", "pull"}));
    EXPECT_THAT(again.out, HasSubstr("Pulled 0 new events"));
    EXPECT_THAT(again.out + again.err, testing::Not(HasSubstr("Older history")));
}

TEST_F(Convergence, EventsOfNegativeLengthThatWereDeletedDoNotDoubleALongEventInTheWeek) {
    constexpr int kDay = 86'400;
    const Event newest = span(10 * kDay + 60, 6 * kDay + 60, "newest");
    Events negative;  // they begin after the long event, and end before the week before the newest's end
    for (int day = 1; day <= 3; ++day) negative.push_back(span(day * kDay, (day - 8) * kDay, day));
    laptop.record("window", {span(0, 10 * kDay, "long")});
    laptop.import("window", negative);
    laptop.import("window", {newest});
    const std::vector<std::string> everything = laptop.events("window");
    laptop.hl_sync({"sync", "--mode", "push"});
    desktop.hl_sync({"sync", "--mode", "pull"});

    // Their deletion does not travel.
    for (const Event& event : must(read_event_list_json(laptop.stored("window")))) {
        if (event.duration < -std::chrono::days(4)) {
            EXPECT_EQ(
                http_delete(laptop.server().port(), fmt::format("/api/0/buckets/window/events/{}", *event.id))
                    .status,
                200);
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        laptop.hl_sync({"sync", "--mode", "push"});
        desktop.hl_sync({"sync", "--mode", "pull"});
    }
    EXPECT_EQ(desktop.events("window-synced-from-laptop"), everything);
}

TEST_F(Convergence, AnEditInTheWeekTravelsWhereThePullersRulesHadDroppedTheOldForm) {
    desktop.set("privacy_filters",
                R"([{"enabled": true, "field": "what", "pattern": "^secret", "action": "drop"}])");
    const Event first = span(0, 3600, "e28");
    const Event last = span(86'400, 90'000, "e29");
    laptop.record("window", {first, span(7200, 7260, "secret1"), last});
    laptop.hl_sync({"sync", "--mode", "push"});
    desktop.hl_sync({"sync", "--mode", "pull"});
    ASSERT_EQ(desktop.events("window-synced-from-laptop"), described({first, last}));

    // Alone at its instant, which the desktop holds nothing at.
    Event edited = span(7200, 7260, "public");
    for (const Event& event : must(read_event_list_json(laptop.stored("window")))) {
        if (event.timestamp == edited.timestamp) edited.id = event.id;
    }
    laptop.record("window", {edited});
    ASSERT_EQ(laptop.events("window"), described({first, edited, last}));
    laptop.hl_sync({"sync", "--mode", "push"});
    EXPECT_THAT(desktop.hl_sync({"sync", "--mode", "pull"}), HasSubstr("Pulled 1 new events"));
    EXPECT_EQ(desktop.events("window-synced-from-laptop"), described({first, edited, last}));
    EXPECT_THAT(desktop.hl_sync({"sync", "--mode", "pull"}), HasSubstr("Pulled 0 new events"));
    EXPECT_EQ(desktop.events("window-synced-from-laptop"), described({first, edited, last}));
}

TEST_F(Convergence, ACopyOfSeveralPagesThatIsKilledIsCompletedExactly) {
    // Wherever a page ends, it does so inside some events.
    Events history;
    for (int i = 0; i < 17'000; ++i) history.push_back(span(i / 2, i / 2 + 2 + i % 5, i % 3));
    laptop.record("window", history);

    // The newest page is asked for first, and again when all the others have been copied.
    kill_during(laptop, {"sync", "--mode", "push"}, [times = 0](const SeenRequest& request) mutable {
        return contains(request.line, "/events?limit=") && ++times == 2;
    });
    EXPECT_THAT(laptop.hl_sync({"sync", "--mode", "push"}), HasSubstr("Resuming at"));

    for (int pass = 1; pass <= 2; ++pass) {
        kill_during(desktop, {"sync", "--mode", "pull"}, [](const SeenRequest& request) {
            return request.line.starts_with("POST") && request.line.ends_with("/events");
        });
    }
    EXPECT_THAT(desktop.events("window-synced-from-laptop").size(),
                testing::AllOf(testing::Gt(5000), testing::Lt(17'000)));
    desktop.hl_sync({"sync", "--mode", "pull"});
    EXPECT_EQ(desktop.events("window-synced-from-laptop"), described(history));
    EXPECT_THAT(desktop.hl_sync({"sync", "--mode", "pull"}), HasSubstr("Pulled 0 new events"));
}

TEST_F(Convergence, ACopyWithAStartDateIsCompletedToWhatTheDateAllows) {
    // The date is second 0. Only the instant that is under way then travels of what begins before it.
    const Event under_way = span(-3600, 600, "under way");
    const Events travels = {under_way, span(-3600, -3000, "beside it"), span(0, 60, "on the day"),
                            span(100, 160)};
    Events behind;
    for (int i = 0; i < 39; ++i) behind.push_back(span(-3000 + i * 60, -2970 + i * 60, i));
    const Arguments push{"sync", "--mode", "push", "--start-date", "2024-01-01"};
    const Arguments pull{"sync", "--mode", "pull", "--start-date", "2024-01-01"};

    // The staging database then holds what a push that stopped after its first write leaves.
    laptop.record("window", {under_way});
    laptop.hl_sync(push);
    laptop.record("window", behind);
    laptop.record("window", {travels.begin() + 1, travels.end()});
    laptop.hl_sync(push);
    desktop.hl_sync({"sync", "--mode", "pull"});
    EXPECT_EQ(desktop.events("window-synced-from-laptop"), described(travels));

    // The first write of a pull into an empty bucket is the heartbeat of one event of the oldest instant.
    Device tablet("tablet", shared);
    kill_during(tablet, pull,
                [](const SeenRequest& request) { return contains(request.line, "/heartbeat"); });
    EXPECT_EQ(tablet.events("window-synced-from-laptop").size(), 1U);
    tablet.hl_sync(pull);
    EXPECT_EQ(tablet.events("window-synced-from-laptop"), described(travels));
}

TEST_F(Convergence, APushKeepsUpWithAWatcherThatWritesMeanwhile) {
    Events history;
    for (int i = 0; i < 12'000; ++i) history.push_back(span(i, i + 1, i % 2));
    laptop.record("window", history);

    // Whenever events have been read, the newest one grows, as a watcher's heartbeats make it.
    std::atomic<int> beats = 0;
    const auto relay = relay_to(laptop, [&](const SeenRequest& request) {
        if (contains(request.line, "/events")) {
            const int beat = ++beats;
            laptop.beat("window", span(12'000 + beat, 12'000 + beat, 1));
        }
    });
    EXPECT_EQ(run(laptop.command({"sync", "--mode", "push"}, {}, relay->port())).exit_code, 0U);
    EXPECT_GT(beats, 3);

    laptop.hl_sync({"sync", "--mode", "push"});
    desktop.hl_sync({"sync", "--mode", "pull"});
    EXPECT_EQ(desktop.events("window-synced-from-laptop"), laptop.events("window"));
}

}  // namespace
}  // namespace hl::test
