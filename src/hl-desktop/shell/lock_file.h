#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "hl-base/result.h"

namespace hl::desktop {

// An empty file whose creation or change asks the running program to show its dashboard. Anything may give
// that signal: a second launch does, and so can a user's script.
class LockFile {
public:
    // A file that is there already is left from an earlier run, and is no signal until it changes.
    LockFile(const std::filesystem::path& folder, std::string_view profile);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    [[nodiscard]] Result<> give_signal() const;

    // For whenever something in the folder has changed. True once for each signal; the file is removed.
    [[nodiscard]] bool take_signal();

private:
    using Stamp = std::optional<std::filesystem::file_time_type>;

    [[nodiscard]] Stamp stamp() const;

    std::filesystem::path path_;
    Stamp seen_;
};

}  // namespace hl::desktop
