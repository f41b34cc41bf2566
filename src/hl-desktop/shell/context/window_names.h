// What the program's windows and its own pages are known by.
#pragma once

#include <array>
#include <string_view>

namespace hl::desktop {

inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kModuleAlertWindow = "module-alert";
inline constexpr std::string_view kUpdateProgressWindow = "update-progress";

// Each scheme serves one page that is compiled in, whatever the address asks for.
inline constexpr std::string_view kModuleAlertScheme = "hl-module-alert";
inline constexpr std::string_view kUpdateScheme = "hl-update";
inline constexpr std::array kOwnSchemes{kModuleAlertScheme, kUpdateScheme};

}  // namespace hl::desktop
