/*
 * Makes a repeatable list of events for the benchmarks, and its JSON text by passing that same
 * list through the writer.
 */
#include "sample_events.h"

#include <array>
#include <random>

#include "hl-base/json_writer.h"

namespace hl::bench {

std::vector<Event> sample_window_events(std::size_t count) {
    static constexpr std::array<std::string_view, 8> kApps{"editor", "browser", "terminal", "mail",
                                                           "chat",   "player",  "files",    "calendar"};
    std::mt19937 random(42);  // fixed, so that runs compare
    std::vector<EventData> distinct;
    for (std::size_t title = 0; title < 400; ++title) {
        // The title number picks the application, so a title belongs to one application only:
        // title 9 gives "browser - document 9".
        const std::string_view app = kApps[title % kApps.size()];
        distinct.emplace_back(
            json::Object{{"app", app}, {"title", fmt::format("{} - document {}", app, title)}});
    }
    // A few titles take most of the time, as they do for people.
    std::geometric_distribution<std::size_t> pick(0.05);
    const Timestamp start = Timestamp::from_unix_seconds(1'704'067'200);
    std::vector<Event> events;
    events.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Event 2 runs from second 12 to 17, and event 3 begins at 18. The pick averages 19 but
        // has no upper bound, so the remainder keeps it inside the 400 entries: 403 becomes 3.
        events.push_back({.timestamp = start + std::chrono::seconds(6 * static_cast<std::int64_t>(i)),
                          .duration = std::chrono::seconds(5),
                          .data = distinct[pick(random) % distinct.size()]});
    }
    return events;
}

std::string sample_window_events_json(std::size_t count) {
    return json::to_text(sample_window_events(count), serialize_event_list);
}

}  // namespace hl::bench
