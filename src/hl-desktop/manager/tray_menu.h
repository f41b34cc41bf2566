// What the tray menus hold, apart from any toolkit.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hl-desktop/manager/front_end.h"

namespace hl::desktop {

struct MenuItem {
    enum class Kind { Item, CheckItem, Separator, Submenu };

    Kind kind = Kind::Item;
    std::string id;  // what a click reports
    std::string text;
    bool checked = false;
    std::vector<MenuItem> children;

    bool operator==(const MenuItem&) const = default;
};

// A check item for each module with a known run state, then a plain item for each of the others. An item's id
// is the prefix and the module's name.
[[nodiscard]] std::vector<MenuItem> module_menu_items(const RunStates& run_states,
                                                      std::string_view id_prefix = "");

// The menu of window mode.
[[nodiscard]] std::vector<MenuItem> main_tray_menu(const ModuleStates& states, bool starts_at_login,
                                                   bool supporter);

// While this stays the same, a menu keeps its shape and only check marks change.
[[nodiscard]] std::set<std::string> known_modules(const RunStates& run_states);

}  // namespace hl::desktop
