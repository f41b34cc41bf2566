// The window that follows an update from its download to the restart. While it is not open, whether it never
// was or the user has closed it, the calls that change it do nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "hl-desktop/shell/windows/toolkit.h"

namespace hl::desktop {

void show_update_progress_window(Toolkit& toolkit, PageHandler& handler, std::string_view version);
void close_update_progress_window(Toolkit& toolkit);

void set_update_progress(Toolkit& toolkit, double percent, std::uint64_t downloaded,
                         std::optional<std::uint64_t> total);
void set_update_status(Toolkit& toolkit, std::string_view text);
void set_update_installing(Toolkit& toolkit);

// These two also bring the window forward. False when there is none, and the user is yet to be told.
[[nodiscard]] bool set_update_ready(Toolkit& toolkit);
[[nodiscard]] bool set_update_error(Toolkit& toolkit, std::string_view message);

}  // namespace hl::desktop
