#include "hl-desktop/manager/tray_menu.h"

#include <algorithm>

namespace hl::desktop {

using Kind = MenuItem::Kind;

std::vector<MenuItem> module_menu_items(const RunStates& run_states, std::string_view id_prefix) {
    std::vector<MenuItem> items;
    for (const auto& [name, running] : run_states) {
        items.push_back({.kind = running.has_value() ? Kind::CheckItem : Kind::Item,
                         .id = std::string(id_prefix) + name,
                         .text = name,
                         .checked = running.value_or(false)});
    }
    std::ranges::stable_partition(items, [](const MenuItem& item) { return item.kind == Kind::CheckItem; });
    return items;
}

std::vector<MenuItem> main_tray_menu(const ModuleStates& states, bool starts_at_login, bool supporter) {
    std::vector<MenuItem> menu{
        {Kind::Item, "open", "Open Dashboard"},
        {Kind::Separator},
        {.kind = Kind::Submenu, .text = "Modules", .children = module_menu_items(states.run_states)},
        {Kind::Separator},
        {Kind::CheckItem, "notify_toggle", "Enable notifications", states.notify_enabled},
        {Kind::CheckItem, "autostart", "Start at login", starts_at_login},
        {Kind::Item, "config_folder", "Open config folder"},
        {Kind::Item, "log_folder", "Open log folder"},
        {Kind::Separator},
    };
    if (!supporter) menu.push_back({Kind::Item, "support", "Support Horalog"});
    menu.push_back({Kind::Item, "quit", "Quit Horalog"});
    return menu;
}

std::set<std::string> known_modules(const RunStates& run_states) {
    std::set<std::string> known;
    for (const auto& [name, running] : run_states) {
        if (running.has_value()) known.insert(name);
    }
    return known;
}

}  // namespace hl::desktop
