/*
 * Logs the buckets of the local server, of this device's staging database and of the selected peer
 * databases. `run_list` first asks the server for its device id, which decides the staging
 * database and which files are remotes. `open_and_print` then opens the databases before the first
 * bucket is printed, so a failed open ends the command ahead of any listing. The open handles live
 * in a vector that `run_list` owns and closes whatever the outcome.
 */
#include "hl-sync/list.h"

#include "hl-sync/engine/databases.h"
#include "hl-sync/engine/engine_log.h"
#include "hl-sync/engine/server_access.h"
#include "hl-sync/folder/discovery.h"
#include "hl-sync/folder/paths.h"

namespace hl::sync {
namespace {

// The buckets are fetched before the log level is looked at, so a store that cannot be read fails
// the command even when nothing would be printed.
Result<> print_buckets(AccessMethod& store) {
    HL_TRY_ASSIGN(const BucketMap buckets, store.get_buckets());
    if (!kSyncLog.enabled(log::Level::Info)) return {};
    kSyncLog.info("Buckets in {}:", store.description());
    for (const auto& [id, bucket] : buckets) {
        kSyncLog.info(" - {}", id);
        HL_TRY_ASSIGN(const std::int64_t count, store.get_event_count(id));
        kSyncLog.info("   eventcount: {}", count);
    }
    return {};
}

// Handles go into the caller's vector as soon as they are open, so an early return from a later
// step still leaves them where `run_list` can close them.
Result<> open_and_print(const client::HlClient& client, const std::filesystem::path& sync_dir,
                        const std::string& device_id, std::vector<DatabaseAccess>& databases) {
    HL_TRY_ASSIGN(DatabaseAccess staging, open_staging_datastore(sync_dir, device_id));
    databases.push_back(std::move(staging));

    HL_TRY_ASSIGN(const PeerSelection remotes, find_remotes(sync_dir, device_id));
    kSyncLog.info("Found remotes: {}", quoted_list(paths_of(remotes.selected)));
    HL_TRY(require_readable_together(sync_dir, device_id, remotes.selected));
    for (const RemoteDb& db : remotes.selected) {
        HL_TRY_ASSIGN(PeerDbOpen opened, open_peer_db_readonly(db.path));
        // A peer that yields the other alternative is passed over, and the listing goes on without
        // it.
        if (auto* peer = std::get_if<DatabaseAccess>(&opened)) databases.push_back(std::move(*peer));
    }

    ServerAccess server(client);
    HL_TRY(print_buckets(server));
    for (DatabaseAccess& database : databases) HL_TRY(print_buckets(database));
    return {};
}

}  // namespace

Result<> run_list(const client::HlClient& client, const std::filesystem::path& sync_dir) {
    HL_TRY_ASSIGN(const Info info, error_as_text(client.get_info()));
    std::vector<DatabaseAccess> databases;
    // The result is kept rather than returned at once, because the databases have to be closed on
    // failure too.
    const Result<> listed = open_and_print(client, sync_dir, info.device_id, databases);
    // A worker that loses its handle without being closed was abandoned, and says so in the log.
    for (DatabaseAccess& database : databases) database.close();
    return listed;
}

}  // namespace hl::sync
