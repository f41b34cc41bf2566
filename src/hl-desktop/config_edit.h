// Changes to the configuration file that leave the user's layout and comments as they are. Their errors are
// the program's own text, with what they quote escaped, to be shown as `log::Lines`: a parse error keeps the
// parser's diagram.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "hl-base/result.h"

namespace hl::desktop {

// Every writer of the file holds this from before it reads until after it has written.
[[nodiscard]] std::unique_lock<std::mutex> lock_config_for_writing();

// The text with the module added to the autostart list or taken off it. The arguments of an entry that goes
// are kept under [module_args].
[[nodiscard]] Result<std::string> edit_autostart_modules(std::string_view text, std::string_view name,
                                                         bool enabled);

// Makes that change in the file, and logs the outcome. After a failure the file is as it was.
void save_autostart_change(const std::filesystem::path& path, std::string_view name, bool enabled);

// The text with `autostart.enabled` set, in whichever form the text writes it. Only the value changes: a
// comment behind it stays.
[[nodiscard]] Result<std::string> edit_autostart_enabled(std::string_view text, bool enabled);

// Puts `edited`, the text that was read as `original`, in the file, unless the two are the same. A text that
// no longer reads as a configuration is not written. For a holder of the lock; after a failure the file is as
// it was.
[[nodiscard]] Result<> replace_config_text(const std::filesystem::path& path, std::string_view original,
                                           std::string_view edited);

}  // namespace hl::desktop
