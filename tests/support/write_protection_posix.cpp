/*
 * Takes write permission away through the file mode, and adds the immutable flag only if the file
 * can still be opened for writing. The destructor undoes both, and whether protection holds is
 * found by trying to open the file.
 */
#include "support/write_protection.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hl::test {
namespace {

bool can_write(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor == -1) return false;
    ::close(descriptor);
    return true;
}

// Root may write whatever its mode says, but not an immutable file.
bool set_immutable(const std::filesystem::path& file, bool immutable) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor == -1) return false;
    int flags = 0;
    // The present flags are read first, so that setting or clearing this one keeps the others.
    bool changed = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    changed = changed && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(descriptor);
    return changed;
}

}  // namespace

WriteProtection::WriteProtection(std::filesystem::path file) : file_(std::move(file)) {
    ::chmod(file_.c_str(), 0444);
    if (can_write(file_)) immutable_ = set_immutable(file_, true);
}

WriteProtection::~WriteProtection() {
    // The flag goes first, since the mode of an immutable file cannot be changed.
    if (immutable_) set_immutable(file_, false);
    ::chmod(file_.c_str(), 0644);
}

bool WriteProtection::holds() const {
    return !can_write(file_);
}

}  // namespace hl::test
