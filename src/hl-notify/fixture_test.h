// What the tests of this folder share: a clock that never waits, and a server and a desktop to go with it.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "client/connection.h"
#include "hl-base/text.h"
#include "hl-models/requests.h"
#include "hl-notify/activity.h"
#include "hl-notify/notifier.h"
#include "support/fake_server.h"
#include "support/log_capture.h"
#include "support/program.h"

namespace hl::notify {

using namespace std::chrono_literals;
using namespace test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The offset is `after` from the instant itself on, and `before` at any earlier time. The instant
// is parsed once, when the zone is made.
inline TimeZone zone_changing_at(std::string_view instant, Duration before, Duration after) {
    return [=, change = at(instant)](Timestamp time) {
        return static_cast<int>((time < change ? before : after).whole_seconds());
    };
}

// A wait moves it on, and one that would pass `shutdown_at` is the shutdown.
class FakeClock final : public Clock {
public:
    // UTC, until a test puts another zone here.
    TimeZone time_zone = [](Timestamp) { return 0; };
    // As it stands, no wait of ordinary length counts as the shutdown.
    Timestamp shutdown_at = Timestamp::max();
    Duration lag;  // how far the wall clock falls behind in each wait

    // Moves the wall clock alone, so a test can make the time of day jump while the uptime runs on
    // evenly.
    void set(Timestamp time) { nanos_ = time.unix_nanos().value(); }
    void advance(Duration span) {
        set(now() + span);
        uptime_ += span;
    }

    [[nodiscard]] Timestamp now() const override { return Timestamp::from_unix_nanos(nanos_); }
    [[nodiscard]] const TimeZone& zone() const override { return time_zone; }
    [[nodiscard]] Duration uptime() const override { return uptime_; }
    // Returns at once. At 12:00:00 with the shutdown at 12:00:10, a wait of 10s succeeds and one
    // of 11s returns false and moves nothing. With a lag of 1s, a wait of 60s adds 60s to the
    // uptime but only 59s to the wall clock.
    [[nodiscard]] bool wait(Duration span) override {
        if (now() + span > shutdown_at) return false;
        advance(span);
        set(now() - lag);
        return true;
    }

private:
    // Atomic, so that one thread may read the time while another moves it.
    std::atomic<std::int64_t> nanos_ = at("2025-02-04T12:00:00Z").unix_nanos().value();
    Duration uptime_;
};

// The server's result for a day with so many seconds in "Work > Code".
inline std::string work_result(double seconds) {
    // The total and its one event get the same duration. Doubled braces come out of fmt as single
    // ones.
    return fmt::format(
        R"([{{"duration":{0},"cat_events":[{{"duration":{0},"data":{{"$category":["Work","Code"]}}}}]}}])",
        seconds);
}

// The members are made from top to bottom, and the order matters: the answers exist before the
// server can be asked for them, the environment points at the temporary home before the later
// members are made, and the server has its port before the client connects to it.
class NotifyTest : public ::testing::Test {
protected:
    void run_from_to(std::string_view start, std::string_view end) {
        clock.set(at(start));
        clock.shutdown_at = at(end);
    }

    [[nodiscard]] std::size_t requests_for(std::string_view route) const {
        // Counts each request line that contains the route, so a short route also counts the
        // longer ones it is part of.
        return static_cast<std::size_t>(std::ranges::count_if(
            server.requests(), [&](const SeenRequest& request) { return contains(request.line, route); }));
    }

    // What the server answers.
    std::map<std::string, std::string> settings;
    std::function<std::string(const TimeInterval&)> day_result = [](const TimeInterval&) {
        return work_result(0);
    };
    // 180 seconds fill the whole of the three minutes that `answer` takes for a question about
    // presence.
    std::function<std::string()> presence_result = [] { return R"([{"duration":180}])"; };
    std::function<bool()> server_works = [] { return true; };

    // Each toast as "04 12:00:00 title | body", with the day and the time in UTC.
    std::vector<std::string> toasts;

    TempHome home;
    ScopedEnvironment environment{home.environment()};
    LogCapture log;
    FakeClock clock;
    FakeServer server{[this](const SeenRequest& request) { return answer(request); }};
    client::NotifyClient client{must(
        client::Connection::open({.host = "127.0.0.1", .port = server.port(), .client_name = "hl-notify"}))};
    Activity activity{client, clock};
    Notifier notifier{{.toast = [this](const platform::Toast& toast) { return show(toast); }}, clock, {}};

private:
    // Stamps the toast with the fake clock's time at this moment, so a test can check when it was
    // shown as well as what it said.
    Result<> show(const platform::Toast& toast) {
        toasts.push_back(fmt::format("{} {} | {}", format_civil_time("%d %H:%M:%S", clock.now().to_civil()),
                                     toast.title, toast.body));
        return {};
    }

    http::Response answer(const SeenRequest& request) {
        // Looked at before the route, so that every request fails while the server is meant to be
        // broken.
        if (!server_works()) return json_reply(R"({"message":"Broken"})", 500);
        // On a match the prefix is taken off `key`, which leaves the setting's name. A setting
        // that no test has made is answered as null.
        if (std::string_view key = request.line; consume_prefix(key, "GET /api/0/settings/")) {
            const auto setting = settings.find(std::string(key));
            return json_reply(setting == settings.end() ? "null" : setting->second);
        }
        if (request.line == "POST /api/0/query") {
            // The two kinds of query are told apart by length alone: exactly three minutes asks
            // about presence, anything else about a day. A test whose day is just three minutes
            // old would get the wrong answer.
            const TimeInterval period = must(read_query_json(request.body)).timeperiods.at(0);
            return json_reply(time_interval_duration(period) == 3min ? presence_result()
                                                                     : day_result(period));
        }
        // Any other request gets the server's description, which is what the client's get_info
        // needs.
        return json_reply(R"({"hostname":"h","version":"v","testing":true,"profile":null,"device_id":"d"})");
    }
};

}  // namespace hl::notify
