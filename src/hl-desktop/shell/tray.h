#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hl-desktop/manager/tray_menu.h"
#include "hl-desktop/shell/windows/toolkit.h"

namespace hl::desktop {

// "Horalog" for the default profile, "Horalog (work)" for another.
[[nodiscard]] std::string name_with_profile(std::string_view name, std::string_view profile);

// The tray icon of either mode. Its check marks show what is, never what a click has asked for.
class Tray {
public:
    // Until the module manager has reported there are no states.
    using BuildMenu = std::function<std::vector<MenuItem>(const std::optional<ModuleStates>& states)>;
    using OnClick = std::function<void(const std::string& id)>;

    // Shows the icon.
    Tray(Toolkit& toolkit, std::string_view profile, BuildMenu build_menu, OnClick on_click);
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Builds the menu anew only when its shape changes, since that disturbs a user who has it open.
    void show_module_states(const ModuleStates& states);
    void refresh_checkmarks();

private:
    void set_checkmarks(const std::vector<MenuItem>& items);

    Toolkit& toolkit_;
    BuildMenu build_menu_;
    std::optional<ModuleStates> states_;
};

}  // namespace hl::desktop
