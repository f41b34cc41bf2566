// The programs that start when the current user logs in: values of the Run key on Windows, XDG autostart
// files on Linux.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hl-platform/io_error.h"

namespace hl::platform {

struct LoginCommandError {
    enum class Step { OpenEntries, ReadEntry } step;
    IoError error;
};

// A command is the program's path, bare or between double quotes, then white space and the arguments. The
// calls are virtual for tests that need a system that refuses.
class LoginEntries {
public:
    virtual ~LoginEntries() = default;

    // None when there is no entry of that name.
    [[nodiscard]] virtual Result<std::optional<std::string>, LoginCommandError> command(
        std::string_view name) const;

    // False also for an entry that the user has switched off in the system's settings.
    [[nodiscard]] virtual IoResult<bool> is_enabled(std::string_view name) const;

    // Creates the entry or replaces its command, and switches it on.
    [[nodiscard]] virtual IoResult<> enable(std::string_view name, std::string_view command);

    // No such entry is no failure.
    [[nodiscard]] virtual IoResult<> remove(std::string_view name);
};

}  // namespace hl::platform
