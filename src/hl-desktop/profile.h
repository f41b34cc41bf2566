#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hl-base/result.h"

namespace hl::desktop {

// The first of --profile, --testing, HL_PROFILE and "default". Fails for a bad name, and for --testing beside
// another --profile.
[[nodiscard]] Result<std::string> resolve_profile(const std::optional<std::string>& option, bool testing);

// The profile that start-up has published in HL_PROFILE; "default" when that holds no valid name.
[[nodiscard]] std::string current_profile();

// Whether a login entry's command holds the words "--profile" and `profile`. Never for the default profile,
// whose entry has no arguments.
[[nodiscard]] bool command_selects_profile(std::string_view command, std::string_view profile);

}  // namespace hl::desktop
