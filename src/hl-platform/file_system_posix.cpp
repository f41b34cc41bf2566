#include "hl-platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "hl-platform/system_posix.h"

namespace hl::platform {

namespace fs = std::filesystem;

IoResult<> rename_path(const fs::path& from, const fs::path& to) {
    HL_TRY(check(std::rename(from.c_str(), to.c_str())));
    // The new name survives a power cut only once its folder is on the disk. Not every file system can sync a
    // folder, and the rename has happened either way.
    if (auto folder = File::open(to.has_parent_path() ? to.parent_path() : ".", OpenMode::Read)) {
        static_cast<void>(folder->sync());
    }
    return {};
}

IoResult<> copy_permissions(const fs::path& from, const fs::path& to) {
    struct stat status {};
    HL_TRY(check(::stat(from.c_str(), &status)));
    return check(::chmod(to.c_str(), status.st_mode & 07777));
}

IoResult<> remove_file(const fs::path& path) {
    return check(::unlink(path.c_str()));
}

IoResult<> create_folder(const fs::path& path) {
    return check(::mkdir(path.c_str(), 0777));
}

IoResult<fs::path> canonical_path(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    HL_TRY(io_result(error));
    return canonical;
}

IoResult<FileNames> file_names(const fs::path& file) {
    struct statx status {};
    if (::statx(AT_FDCWD, file.c_str(), 0, STATX_NLINK, &status) != 0) {
        // Some sandboxes refuse the call itself; the links are still counted.
        if (errno != ENOSYS) return fail(IoError::last());
        struct stat plain {};
        HL_TRY(check(::stat(file.c_str(), &plain)));
        return FileNames{.hard_links = plain.st_nlink};
    }
    // Kernels before 5.8 do not tell a mount's root, and on those a bind mount of the file passes.
    const bool knows_mounts = (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    return FileNames{.hard_links = status.stx_nlink,
                     .mounted_alone = knows_mounts && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0};
}

IoResult<std::optional<FileIdentity>> file_identity(const fs::path& file) {
    struct stat status {};
    HL_TRY(check(::stat(file.c_str(), &status)));
    return FileIdentity{.device = status.st_dev, .file = status.st_ino};
}

bool is_link(const fs::path& path) {
    std::error_code ignored;
    return fs::is_symlink(path, ignored);
}

IoResult<fs::path> read_link(const fs::path& path) {
    std::error_code error;
    fs::path target = fs::read_symlink(path, error);
    HL_TRY(io_result(error));
    return target;
}

}  // namespace hl::platform
