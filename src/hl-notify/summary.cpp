#include "hl-notify/summary.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "hl-base/text.h"

namespace hl::notify {
namespace {

constexpr double kSmallestShare = 0.02;
constexpr std::size_t kCheckinEntries = 4;
constexpr std::size_t kDetailedEntries = 10;

struct Emoji {
    std::string_view sign;
    std::vector<std::string_view> names;
};

std::string_view emoji_for(std::string_view lower_case_name) {
    const Emoji table[] = {
        {"💼", {"work"}},
        {"💻", {"coding", "programming", "development"}},
        {"📱", {"media", "entertainment"}},
        {"🎮", {"games", "gaming"}},
        {"📺", {"video", "youtube", "netflix"}},
        {"🎵", {"music", "audio", "spotify"}},
        {"📧", {"email", "slack", "discord", "communication"}},
        {"💬", {"social", "twitter", "facebook", "instagram"}},
        {"🌐", {"web", "browsing"}},
        {"🎨", {"design", "graphics"}},
        {"📚", {"learning", "education"}},
        {"📖", {"reading"}},
        {"✍️", {"writing"}},
    };
    for (const Emoji& emoji : table) {
        if (std::ranges::find(emoji.names, lower_case_name) != emoji.names.end()) return emoji.sign;
    }
    return "📊";
}

// Counts each path under its first `depth` ancestors, itself included.
CategoryDurations group(const CategoryDurations& durations, std::size_t depth) {
    CategoryDurations grouped;
    for (const auto& [path, seconds] : durations) {
        std::size_t start = 0;
        for (std::size_t level = 0; level < depth; ++level) {
            const std::size_t end = path.find(kPathSeparator, start);
            grouped[path.substr(0, end)] += seconds;
            if (end == std::string::npos) break;
            start = end + kPathSeparator.size();
        }
    }
    // A category that is itself named "All" is in the total already.
    grouped.erase(std::string(kAll));
    if (const auto total = durations.find(kAll); total != durations.end()) grouped.insert(*total);
    return grouped;
}

std::vector<SummaryEntry> with_emoji(std::vector<SummaryEntry> entries) {
    for (SummaryEntry& entry : entries) entry.label = category_emoji(entry.label);
    return entries;
}

}  // namespace

CategoryDurations top_level_durations(const CategoryDurations& durations) {
    return group(durations, 1);
}

CategoryDurations all_level_durations(const CategoryDurations& durations) {
    return group(durations, std::numeric_limits<std::size_t>::max());
}

std::vector<SummaryEntry> top_categories(const CategoryDurations& durations, std::size_t limit) {
    const auto total = durations.find(kAll);
    if (total == durations.end() || total->second <= 0) return {};

    using Category = std::pair<std::string_view, double>;
    std::vector<Category> candidates;
    for (const auto& [path, seconds] : durations) {
        if (path != kAll && seconds > total->second * kSmallestShare) candidates.emplace_back(path, seconds);
    }
    std::ranges::stable_sort(candidates, std::greater(), &Category::second);
    candidates.resize(std::min(limit, candidates.size()));

    std::vector<SummaryEntry> entries;
    entries.reserve(candidates.size());
    for (const auto& [path, seconds] : candidates) {
        entries.push_back({std::string(path), format_duration(whole_seconds(seconds))});
    }
    return entries;
}

std::vector<SummaryEntry> format_checkin_message(const CategoryDurations& durations) {
    return with_emoji(top_categories(top_level_durations(durations), kCheckinEntries));
}

std::vector<SummaryEntry> format_detailed_message(const CategoryDurations& durations) {
    return with_emoji(top_categories(durations, kDetailedEntries));
}

std::string summary_lines(const std::vector<SummaryEntry>& entries) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const SummaryEntry& entry : entries)
        lines.push_back(fmt::format("- {}: {}", entry.label, entry.duration));
    return fmt::to_string(fmt::join(lines, "\n"));
}

std::string category_emoji(std::string_view name) {
    return fmt::format("{} {}", emoji_for(to_lower(name)), name);
}

std::string format_duration(std::int64_t seconds) {
    const std::pair<std::int64_t, char> units[] = {
        {seconds / 86400, 'd'}, {seconds / 3600 % 24, 'h'}, {seconds / 60 % 60, 'm'}};
    std::vector<std::string> parts;
    for (const auto& [count, unit] : units) {
        if (count > 0) parts.push_back(fmt::format("{}{}", count, unit));
    }
    return parts.empty() ? fmt::format("{}s", seconds % 60) : fmt::to_string(fmt::join(parts, " "));
}

std::int64_t whole_seconds(double seconds) {
    constexpr double kLimit = 9e18;
    return std::isnan(seconds) ? 0 : static_cast<std::int64_t>(std::clamp(seconds, -kLimit, kLimit));
}

}  // namespace hl::notify
