/*
 * Opens the program's own pages and calls their script functions. The label ties the two together:
 * both look the window up by it each time and keep no pointer.
 */
#include "hl-desktop/shell/windows/own_page.h"

#include <fmt/format.h>

namespace hl::desktop {

Result<bool> OwnPage::show(Toolkit& toolkit, PageHandler& handler) const {
    Window* window = toolkit.find_window(label);
    // Noted before `window` is assigned below, or a new window would pass for an old one.
    const bool is_new = window == nullptr;
    if (is_new) {
        const WindowSettings settings{.label = label,
                                      .address = fmt::format("{}://localhost/", scheme),
                                      .title = std::string(title),
                                      .width = width,
                                      .height = height,
                                      .resizable = resizable};
        HL_TRY_ASSIGN(window, toolkit.create_window(settings, handler));
    }
    window->bring_forward();
    return is_new;
}

void OwnPage::call(Toolkit& toolkit, std::string_view function,
                   std::initializer_list<std::string> arguments) const {
    if (Window* window = toolkit.find_window(label)) {
        // Gives `window.__hlModuleAlert && window.__hlModuleAlert.setStatus("a", "b", "ok");`,
        // which does nothing while the page lacks the object.
        window->evaluate(fmt::format("window.{0} && window.{0}.{1}({2});", script_object, function,
                                     fmt::join(arguments, ", ")));
    }
}

}  // namespace hl::desktop
