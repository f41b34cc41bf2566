#include "client/single_instance.h"

#include <algorithm>

#include "hl-base/log.h"
#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "hl-platform/known_folders.h"
#include "hl-program/profile.h"

namespace hl::client {
namespace {

constexpr log::Target kLog{"hl_client::single_instance"};

using Kind = SingleInstanceError::Kind;

// The name as it stands where the file system takes it: a host or client name must not lead out of the
// folder, and on Windows the colons of an IPv6 host would make the lock impossible.
std::filesystem::path file_name_for(std::string_view name) {
    std::string text(name);
    std::ranges::replace_if(text, platform::is_forbidden_in_file_name, '_');
    return platform::path_from_utf8(text);
}

SingleInstanceError io_failure(const platform::IoError& error) {
    return {Kind::Io, error.text()};
}

}  // namespace

std::string SingleInstanceError::text() const {
    switch (kind) {
        case Kind::AlreadyRunning: return "Another instance is already running";
        case Kind::LockDirCreation: return "Failed to create lock directory";
        case Kind::Io: break;
    }
    return "IO error: " + cause;
}

Result<SingleInstance, SingleInstanceError> acquire_single_instance_lock(std::string_view name) {
    const auto data_folder = platform::local_app_data_folder();
    if (!data_folder) return fail(SingleInstanceError{Kind::LockDirCreation});
    const std::filesystem::path folder = *data_folder / program::kAppDirName / "client_locks";
    if (!platform::create_folders(folder)) return fail(SingleInstanceError{Kind::LockDirCreation});

    const std::filesystem::path path = folder / file_name_for(name);
    kLog.debug("SingleInstance lockfile: {}", path);
    HL_TRY_ASSIGN(auto file,
                  platform::File::open(path, platform::OpenMode::OpenOrCreate).map_error(io_failure));
    HL_TRY_ASSIGN(const bool locked, file.try_lock().map_error(io_failure));
    if (!locked) {
        const SingleInstanceError error{Kind::AlreadyRunning};
        kLog.error("{}", error.text());
        return fail(error);
    }
    return SingleInstance(std::move(file));
}

}  // namespace hl::client
