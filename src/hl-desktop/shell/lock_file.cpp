#include "hl-desktop/shell/lock_file.h"

#include <utility>

#include "hl-desktop/logging.h"
#include "hl-platform/file_system.h"
#include "hl-program/profile.h"

namespace hl::desktop {

LockFile::LockFile(const std::filesystem::path& folder, std::string_view profile)
    : path_(folder / (profile == program::kDefaultProfile ? "single_instance.lock"
                                                          : fmt::format("single_instance-{}.lock", profile))),
      seen_(stamp()) {}

Result<> LockFile::give_signal() const {
    if (const auto created = platform::create_folders(path_.parent_path()); !created) {
        return fail("Failed to create runtime dir: {}", created.error());
    }
    if (const auto written = platform::write_file(path_, ""); !written) {
        return fail("Failed to open lock file: {}", written.error());
    }
    return {};
}

bool LockFile::take_signal() {
    const Stamp now = stamp();
    if (std::exchange(seen_, now) == now || !now) return false;

    const auto removed = platform::remove_file(path_);
    if (!removed && !removed.error().is_not_found()) {
        kDesktopLog.warn("Failed to remove lock file: {}", removed.error());
        return true;
    }
    seen_.reset();
    if (removed) kDesktopLog.info("Lock file detected");
    return removed.has_value();
}

LockFile::Stamp LockFile::stamp() const {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path_, error);
    return error ? Stamp() : written;
}

}  // namespace hl::desktop
