/*
 * Prepares what the notify tests run on: known window and AFK events on a server, the service's
 * config file, and its command line. Tests record the days before the service starts, so that its
 * first summaries already have data. A failed assertion in `record_days` or `post_notification`
 * leaves only that helper or lambda, and the calling test runs on.
 */
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <string>

#include "hl-notify/clock.h"
#include "hl-platform/file_system.h"
#include "hl-platform/host_name.h"
#include "support/http.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::test {

// What `record_days` comes to under the built-in categories.
inline const std::string kSummary = "- 💼 Work: 2h 15m\n- 📱 Media: 30m";

// Gives yesterday, today and tomorrow the same events, so that it does not matter when a day ends.
inline void record_days(std::uint16_t port) {
    using namespace std::chrono_literals;
    const notify::SystemClock clock;
    const auto post = [port](std::string_view watcher, std::string_view route, std::string body) {
        const auto target =
            fmt::format("/api/0/buckets/hl-watcher-{}_{}{}", watcher, platform::host_name(), route);
        ASSERT_EQ(http_post(port, target, std::move(body)).status, 200);
    };
    for (const char* watcher : {"window", "afk"})
        post(watcher, "", R"({"type":"t","client":"c","hostname":"h"})");

    // Read once, so that the three days are counted from one date even if midnight passes during
    // the posts.
    const notify::Day today = clock.today();
    for (const int offset : {-1, 0, 1}) {
        const Timestamp start = notify::day_period(today + std::chrono::days(offset), clock.zone()).start;
        const auto add = [&](std::string_view watcher, Duration from, Duration length,
                             std::string_view data) {
            post(watcher, "/events",
                 fmt::format(R"([{{"timestamp":"{}","duration":{},"data":{}}}])",
                             format_timestamp_json(start + from), length.whole_seconds(), data));
        };
        // Runs from 1h to 3h15, wholly inside the active span of 0h to 4h30, so Work gets the full
        // 2h 15m.
        add("window", 1h, 135min, R"({"app":"vim","title":"C:\\notes"})");
        // Runs from 4h to 6h, but activity ends at 4h30, so only 30m of the two hours count as
        // Media.
        add("window", 4h, 2h, R"({"app":"VLC","title":"A film"})");
        add("afk", 0h, 270min, R"({"status":"not-afk"})");
        add("afk", 270min, 3h, R"({"status":"afk"})");
    }
}

inline void write_notify_config(const TempHome& home, std::string_view text) {
    const auto folder = home.roaming_app_data() / "horalog" / "hl-notify";
    must(platform::create_folders(folder));
    must(platform::write_file(folder / "config.toml", text));
}

inline platform::Command notify_command(const TempHome& home, std::uint16_t port, Arguments arguments,
                                        const EnvironmentChanges& extra = {}) {
    // Put in front, since the arguments may begin with a subcommand such as `start`.
    arguments.insert(arguments.begin(), {"--port", std::to_string(port)});
    return home.command("hl-notify", std::move(arguments), extra);
}

// Waits for the endpoint to listen.
inline void post_notification(std::uint16_t port, const std::string& body) {
    // An exception or another status means another try; the first 200 ends them.
    ASSERT_TRUE(eventually([&] {
        try {
            return http_post(port, "/notify", body).status == 200;
        } catch (const std::exception&) {
            return false;
        }
    }));
}

}  // namespace hl::test
