#include "hl-platform/file_lock.h"

#include <sys/file.h>

#include "hl-platform/system_posix.h"

namespace hl::platform {

IoResult<std::optional<FileLock>> FileLock::try_lock(const std::filesystem::path& file) {
    // Reading is enough for the lock, and a file that nobody may write can still be held.
    HL_TRY_ASSIGN(File holder, File::open(file, OpenMode::Read));
    if (::flock(descriptor(holder), LOCK_EX | LOCK_NB) == 0) return FileLock(std::move(holder));
    if (errno == EWOULDBLOCK) return std::nullopt;
    return fail(IoError::last());
}

}  // namespace hl::platform
