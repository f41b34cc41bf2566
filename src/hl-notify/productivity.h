// How productive a day was, by the scores that the user has given to categories.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-notify/activity.h"
#include "hl-notify/notifier.h"

namespace hl::notify {

// The category's own score, else that of its nearest ancestor that has one, else 0.
[[nodiscard]] double get_category_score(std::span<const std::string_view> path,
                                        const std::vector<ClassSetting>& classes);

// "+4.0 (75.0% productive)": hours times score, and the share of the time that scored above zero. None when
// there are no classes or no time.
[[nodiscard]] std::optional<std::string> productivity_message(const CategoryDurations& durations,
                                                              const std::vector<ClassSetting>& classes);

// Of yesterday. Fails only when there is a score and it cannot be sent.
[[nodiscard]] Result<> send_productivity_score(Activity& activity, Notifier& notifier);

}  // namespace hl::notify
