#include "hl-notify/productivity.h"

#include <algorithm>
#include <cmath>

#include "hl-base/number.h"
#include "hl-base/text.h"

namespace hl::notify {
namespace {

std::optional<double> own_score(const ClassSetting& setting) {
    const json::Value* score = setting.data ? setting.data->find("score") : nullptr;
    if (score == nullptr) return std::nullopt;
    const std::string* text = score->as_string();
    const std::optional<double> number = text != nullptr ? parse_double(*text) : score->as_number();
    return number && std::isfinite(*number) ? number : std::nullopt;
}

}  // namespace

double get_category_score(std::span<const std::string_view> path, const std::vector<ClassSetting>& classes) {
    for (; !path.empty(); path = path.first(path.size() - 1)) {
        const auto setting = std::ranges::find_if(
            classes, [&](const ClassSetting& candidate) { return std::ranges::equal(candidate.name, path); });
        if (setting == classes.end()) continue;
        if (const auto score = own_score(*setting)) return *score;
    }
    return 0;
}

std::optional<std::string> productivity_message(const CategoryDurations& durations,
                                                const std::vector<ClassSetting>& classes) {
    double score = 0;
    double productive_seconds = 0;
    double total_seconds = 0;
    for (const auto& [path, seconds] : durations) {
        if (path == kAll) continue;
        const double weighted = seconds / 3600 * get_category_score(split(path, kPathSeparator), classes);
        score += weighted;
        total_seconds += seconds;
        if (weighted > 0) productive_seconds += seconds;
    }
    if (classes.empty() || total_seconds == 0) return std::nullopt;
    return fmt::format("{:+.1f} ({:.1f}% productive)", score, productive_seconds / total_seconds * 100);
}

Result<> send_productivity_score(Activity& activity, Notifier& notifier) {
    const auto durations = activity.query_category_durations(activity.yesterday(), Levels::Leaves);
    if (!durations) return {};
    const auto message = productivity_message(*durations, activity.rules().load_categories());
    if (!message) return {};
    return notifier.send_notification({NotificationKind::ProductivityScore, "Productivity Score", *message});
}

}  // namespace hl::notify
