// Finds the devices' databases in the sync folder. Two layouts occur side by side:
//
//     <host name>/<device id>/*.db    "3-level", written by the plain `sync` command
//     <device id>/*.db                "2-level", written by the daemon and by `sync` with options
//
// Another program may change the folder at any time, so only the folder that a walk starts from has to be
// readable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/result.h"
#include "hl-platform/file_system.h"

namespace hl::sync {

struct RemoteDb {
    std::string host;  // the name of the folder above the device's, in either layout
    std::string device_id;
    std::filesystem::path path;
    std::uint64_t size = 0;
};

struct SkippedDb {
    RemoteDb db;
    std::string reason;
};

struct PeerSelection {
    std::vector<RemoteDb> selected;  // one for each device, by host, device and path
    std::vector<SkippedDb> skipped;  // by path
};

// The 3-level databases of all devices, this one included. A folder that does not exist has none.
[[nodiscard]] Result<std::vector<RemoteDb>> list_remote_dbs(const std::filesystem::path& sync_dir);

// What tells files apart, so that a test can give what a file system that repeats identities gives.
using IdentityOf =
    std::function<platform::IoResult<std::optional<platform::FileIdentity>>(const std::filesystem::path&)>;

// Whether the file is one of this device's databases, under any name: one of its own folders, or a copy of
// one, which records the device that wrote it.
[[nodiscard]] bool is_own_database(const std::filesystem::path& sync_dir, std::string_view own_device_id,
                                   const std::filesystem::path& file);

// The 2-level databases of the other devices.
[[nodiscard]] Result<PeerSelection> find_remotes(const std::filesystem::path& folder,
                                                 std::string_view own_device_id,
                                                 const std::optional<std::filesystem::path>& only_under = {},
                                                 const IdentityOf& identity_of = platform::file_identity);

// The other devices' databases in both layouts.
[[nodiscard]] Result<PeerSelection> find_all_peers(const std::filesystem::path& sync_dir,
                                                   std::string_view own_device_id,
                                                   const IdentityOf& identity_of = platform::file_identity);

// Fails where one of the databases has the identity of one of this device's, or of another among them, and is
// yet another file, as on a file system that repeats identities: SQLite cannot hold both in one process.
[[nodiscard]] Result<> require_readable_together(const std::filesystem::path& sync_dir,
                                                 std::string_view own_device_id,
                                                 std::span<const RemoteDb> selected,
                                                 const IdentityOf& identity_of = platform::file_identity);

// The databases in the device folders of one host folder.
[[nodiscard]] Result<std::vector<RemoteDb>> find_host_db_files(const std::filesystem::path& host_dir);

// The position of the largest, and of equally large ones the first by path. A "test.db" beside a "sync.db" is
// stale whatever its size. There must be a candidate.
[[nodiscard]] std::size_t choose_best_db(std::span<const RemoteDb> candidates);

// Two copies of one device's history must not both be pulled, so the best is kept, with a warning.
[[nodiscard]] PeerSelection pick_db_per_device(std::vector<RemoteDb> databases);

[[nodiscard]] std::vector<std::filesystem::path> paths_of(std::span<const RemoteDb> databases);

}  // namespace hl::sync
