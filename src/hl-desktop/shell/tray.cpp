/*
 * Keeps the tray menu in step with the last module states it was given. build_menu_ is the one
 * source of both menu and marks: a change of shape installs its result anew, anything else copies
 * just its check marks to the toolkit. A click runs the callback first and then takes the same
 * refresh path.
 */
#include "hl-desktop/shell/tray.h"

#include "hl-program/profile.h"

namespace hl::desktop {

std::string name_with_profile(std::string_view name, std::string_view profile) {
    return profile == program::kDefaultProfile ? std::string(name) : fmt::format("{} ({})", name, profile);
}

Tray::Tray(Toolkit& toolkit, std::string_view profile, BuildMenu build_menu, OnClick on_click)
    : toolkit_(toolkit), build_menu_(std::move(build_menu)) {
    toolkit_.set_tray_menu(build_menu_(states_));
    toolkit_.show_tray(name_with_profile("Horalog", profile),
                       [this, act = std::move(on_click)](const std::string& id) {
                           act(id);
                           // The click has flipped its mark, and a switch that fails reports nothing.
                           refresh_checkmarks();
                       });
}

void Tray::show_module_states(const ModuleStates& states) {
    // Compared before states_ is overwritten. The first report finds states_ empty, so it builds
    // the menu in any case.
    const bool same_shape = states_ && known_modules(states_->run_states) == known_modules(states.run_states);
    states_ = states;
    if (same_shape) {
        refresh_checkmarks();
        kManagerLog.trace("synced tray menu state");
    } else {
        toolkit_.set_tray_menu(build_menu_(states_));
        kManagerLog.trace("built tray menu");
    }
}

void Tray::refresh_checkmarks() {
    set_checkmarks(build_menu_(states_));
}

void Tray::set_checkmarks(const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::CheckItem) toolkit_.set_tray_checkmark(item.id, item.checked);
        // Check items may sit at any depth, so the children are walked as well.
        set_checkmarks(item.children);
    }
}

}  // namespace hl::desktop
