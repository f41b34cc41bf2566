#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "hl-desktop/shell/windows/toolkit.h"

namespace hl::desktop {

// One of the pages that are compiled into the program, with the small window that shows it.
struct OwnPage {
    std::string_view label;
    std::string_view scheme;
    std::string_view script_object;  // what the page offers as `window.<script_object>`
    std::string_view title;
    int width = 0;
    int height = 0;
    bool resizable = true;

    // Brings the window forward. True when it had to be created for that.
    [[nodiscard]] Result<bool> show(Toolkit& toolkit, PageHandler& handler) const;

    // Calls a function of the page with arguments that are script literals. Nothing happens without the
    // window.
    void call(Toolkit& toolkit, std::string_view function,
              std::initializer_list<std::string> arguments) const;
};

}  // namespace hl::desktop
