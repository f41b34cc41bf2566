// The notifications that sum up a day. A day with nothing to tell sends none, and that is no failure.
#pragma once

#include <optional>
#include <string>

#include "hl-notify/activity.h"
#include "hl-notify/error.h"
#include "hl-notify/notifier.h"

namespace hl::notify {

inline constexpr const char* kTodayTitle = "Time today";

// The largest top-level categories of the day, or of today when none is given.
[[nodiscard]] NotifyResult<> send_checkin(Activity& activity, Notifier& notifier, const std::string& title,
                                          std::optional<Day> day = std::nullopt);

// Today's largest categories of any level.
[[nodiscard]] NotifyResult<> send_detailed_checkin(Activity& activity, Notifier& notifier);

// Yesterday and today. Lines of output are printed together or not at all; a toast that fails is only logged.
[[nodiscard]] NotifyResult<> send_initial_checkins(Activity& activity, Notifier& notifier);

}  // namespace hl::notify
