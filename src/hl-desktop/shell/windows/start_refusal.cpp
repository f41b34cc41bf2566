/*
 * Tells the user why the program cannot start, or cannot start yet. A refusal ends the program
 * once its dialog is answered, while the waiting message has no answer handler and lets it go on.
 */
#include "hl-desktop/shell/windows/start_refusal.h"

#include "hl-desktop/dirs.h"
#include "hl-desktop/logging.h"
#include "hl-desktop/server_preparation.h"
#include "hl-platform/console.h"
#include "hl-platform/path.h"

namespace hl::desktop {

void show_start_refusal(Toolkit& toolkit, std::string message, int exit_code) {
    toolkit.show_dialog(
        {.kind = Dialog::Kind::Error,
         .title = "Error",
         .message = std::move(message),
         .on_answer = [&toolkit, exit_code](bool) { toolkit.leave({.exit_code = exit_code}); }});
}

void show_waiting(Toolkit& toolkit, const std::filesystem::path& database, std::string title) {
    toolkit.show_dialog(
        {.kind = Dialog::Kind::Information,
         .title = std::move(title),
         .message = fmt::format("{}.\n\nHoralog starts as soon as that program lets go of it.",
                                waiting_for_other_program(database))});
}

Result<LoadedConfig> load_config_or_say_why() {
    const std::filesystem::path path = config_path();
    auto loaded = load_or_create_config(path);
    if (loaded) return loaded;
    kDesktopLog.error("{}", loaded.error());
    platform::print_error_line("{}", loaded.error());
    // The log and the console get the bare error; the caller's text also names the file, after an
    // empty line.
    return fail("{}\n\n{}", loaded.error(), path);
}

}  // namespace hl::desktop
