#include "hl-desktop/shell/windows/start_refusal.h"

#include <cstdlib>

namespace hl::desktop {

void show_start_refusal(Toolkit& toolkit, std::string message) {
    toolkit.show_dialog({.kind = Dialog::Kind::Error,
                         .title = "Error",
                         .message = std::move(message),
                         .on_answer = [&toolkit](bool) { toolkit.leave({.exit_code = EXIT_FAILURE}); }});
}

}  // namespace hl::desktop
