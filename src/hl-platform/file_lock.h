// The lock of a file itself, which no other name of the file escapes.
#pragma once

#include <filesystem>
#include <optional>

#include "hl-platform/file.h"
#include "hl-platform/io_error.h"

namespace hl::platform {

// The exclusive lock of a file rather than of one of its names: whoever reaches the file through a link, a
// hard link or a bind mount meets it, in this process too, and the system drops it when the process ends,
// however it ends. It keeps nobody from reading, writing, renaming or deleting the file or its folder, and
// never meets the locks that SQLite takes on the file.
//
// On POSIX it is the `flock` of a descriptor of the file. Closing any descriptor of a file drops this
// process's record locks on it, SQLite's among them, so a lock is to be let go only while no connection of
// this process has the file open. On Windows it is a system object named after the file's volume and index,
// so nothing of the file stays open.
class FileLock {
public:
    // None when another holder has it. An error when the file cannot be reached.
    [[nodiscard]] static IoResult<std::optional<FileLock>> try_lock(const std::filesystem::path& file);

private:
    explicit FileLock(File holder) : holder_(std::move(holder)) {}

    File holder_;
};

}  // namespace hl::platform
