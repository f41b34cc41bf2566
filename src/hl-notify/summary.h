// A day's time by category, and the short texts that tell it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hl::notify {

// Seconds by category path, as in "Media > Games". The key `kAll` holds the total and is no category.
using CategoryDurations = std::map<std::string, double, std::less<>>;

inline constexpr std::string_view kAll = "All";
inline constexpr std::string_view kPathSeparator = " > ";

// The time of each path under its first name.
[[nodiscard]] CategoryDurations top_level_durations(const CategoryDurations& durations);
// The time of each path under that path and under each of its ancestors.
[[nodiscard]] CategoryDurations all_level_durations(const CategoryDurations& durations);

struct SummaryEntry {
    std::string label;
    std::string duration;

    bool operator==(const SummaryEntry&) const = default;
};

// The categories with more than 2 % of the total, largest first.
[[nodiscard]] std::vector<SummaryEntry> top_categories(const CategoryDurations& durations, std::size_t limit);

// The four largest top-level categories, and the ten largest paths as they are; the labels have an emoji.
[[nodiscard]] std::vector<SummaryEntry> format_checkin_message(const CategoryDurations& durations);
[[nodiscard]] std::vector<SummaryEntry> format_detailed_message(const CategoryDurations& durations);

// A line such as "- 💼 Work: 2h 15m" for each entry.
[[nodiscard]] std::string summary_lines(const std::vector<SummaryEntry>& entries);

// The name with an emoji before it.
[[nodiscard]] std::string category_emoji(std::string_view name);

// "1d 2h 3m"; seconds are shown only below a minute.
[[nodiscard]] std::string format_duration(std::int64_t seconds);

// Rounds toward zero. What is no number is 0, and what is beyond any real span stops short of overflow.
[[nodiscard]] std::int64_t whole_seconds(double seconds);

}  // namespace hl::notify
