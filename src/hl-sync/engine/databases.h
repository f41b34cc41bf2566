// Opens the databases of the sync folder: the one that this device writes, and those of its peers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "hl-sync/engine/database_access.h"

namespace hl::sync {

// "<folder>/<device id>/sync.db", created as needed, or moved there from its older name. The id comes from a
// server, so anything but one plain folder name is refused.
[[nodiscard]] Result<DatabaseAccess> open_staging_datastore(const std::filesystem::path& folder,
                                                            std::string_view device_id);

// A database of a version that this program does not read. That is a peer's good right, and no failure.
struct Incompatible {
    std::string message;
};
using PeerDbOpen = std::variant<DatabaseAccess, Incompatible>;

[[nodiscard]] Result<PeerDbOpen> open_peer_db_readonly(const std::filesystem::path& path);

}  // namespace hl::sync
