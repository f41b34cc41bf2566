/*
 * Runs one sync pass: asks the server for its device id, prepares the folder and the choice of
 * peers, pulls from the peers into the server, pushes from the server into the staging database,
 * and closes the stores. The steps share one report, which they fill as they go and whose mode
 * decides which of them run. `prepare` must succeed before `exchange`, which works on the staging
 * database and the selection that it leaves behind. A peer that fails to open or to transfer is
 * noted in the report and passed over as long as another one works.
 */
#include "hl-sync/engine/pass.h"

#include <fmt/format.h>

#include "hl-platform/file_system.h"
#include "hl-sync/engine/databases.h"
#include "hl-sync/engine/engine_log.h"
#include "hl-sync/engine/server_access.h"
#include "hl-sync/engine/transfer.h"
#include "hl-sync/folder/paths.h"
#include "hl-sync/folder/selection_report.h"
#include "hl-sync/report/report_file.h"

namespace hl::sync {
namespace {

// Keeps references to the spec and the report, so both must outlive it.
class Pass {
public:
    Pass(const client::HlClient& client, const SyncSpec& spec, std::string device_id, SyncReport& report)
        : server_(client), spec_(spec), device_id_(std::move(device_id)), report_(report) {}

    // A failure here leaves no report.
    Result<> prepare() {
        // A pull-only pass opens no staging database, so the folder, which otherwise comes with
        // that database, is created here.
        if (report_.mode == SyncMode::Pull) {
            if (auto created = platform::create_folders(spec_.path); !created) {
                return fail("Failed to create folder {}: {}", spec_.path, created.error());
            }
        } else {
            HL_TRY_ASSIGN(staging_, open_staging_datastore(spec_.path, device_id_));
        }
        // Runs in every mode, so a failed search ends a push-only pass too, though that one uses
        // the result just for the log line.
        HL_TRY_ASSIGN(selection_, spec_.path_db ? find_remotes(spec_.path, device_id_, spec_.path_db)
                                                : find_all_peers(spec_.path, device_id_));
        if (!selection_.selected.empty()) {
            kSyncLog.info("Found {} remote db files: {}", selection_.selected.size(),
                          quoted_list(paths_of(selection_.selected)));
        }
        return {};
    }

    Result<> exchange() {
        if (report_.mode != SyncMode::Push) {
            // Comes before the peers are opened, so the report explains the skipped ones even if
            // opening fails. In a pass that goes both ways, a failure in these steps also means
            // that nothing is pushed.
            explain_selection();
            HL_TRY(open_peers());
            HL_TRY(pull());
        }
        return staging_ ? push() : Result<>();
    }

    void close() {
        for (Peer& peer : peers_) peer.store.close();
        if (staging_) staging_->close();
    }

private:
    struct Peer {
        RemoteDb db;
        DatabaseAccess store;
    };

    void explain_selection() {
        report_.add_warnings(report_remote_selection(spec_.path, device_id_, paths_of(selection_.selected)));
        for (const auto& [db, reason] : selection_.skipped) {
            report_.peers.push_back(peer_report(db, PeerOutcome::skipped(reason)));
        }
    }

    Result<> open_peers() {
        HL_TRY(require_readable_together(spec_.path, device_id_, selection_.selected));
        std::vector<std::string> errors;
        for (const RemoteDb& db : selection_.selected) {
            Result<PeerDbOpen> opened = open_peer_db_readonly(db.path);
            if (!opened) {
                kSyncLog.warn("Skipping unreadable peer db {}: {}", db.path, opened.error());
                report_.peers.push_back(peer_report(db, PeerOutcome::failed(opened.error())));
                errors.push_back(opened.error());
            } else if (const auto* incompatible = std::get_if<Incompatible>(&*opened)) {
                report_.peers.push_back(peer_report(
                    db, PeerOutcome::skipped("incompatible database version: " + incompatible->message)));
            } else {
                // Gets no report entry yet: `pull` adds it with the outcome of the transfer, and
                // one here would list the peer twice.
                peers_.push_back({db, std::get<DatabaseAccess>(std::move(*opened))});
            }
        }
        // Incompatible peers add no error. Two of them and nothing else leave the pass running
        // without peers, while one incompatible and one unreadable peer fail it, with a count of 1
        // in the message.
        if (peers_.empty() && !errors.empty()) {
            return fail("all {} discovered peers failed to open; last error: {}", errors.size(),
                        errors.back());
        }

        std::vector<std::string> descriptions;
        descriptions.reserve(peers_.size());
        for (const Peer& peer : peers_) descriptions.push_back(peer.store.description());
        if (!peers_.empty()) {
            kSyncLog.info("Found {} remote datastores: [{}]", peers_.size(), fmt::join(descriptions, ", "));
        }
        return {};
    }

    Result<> pull() {
        kSyncLog.info("Pulling...");
        std::vector<std::string> errors;
        for (auto& [db, store] : peers_) {
            if (auto buckets = transfer_buckets(store, server_, std::nullopt, spec_)) {
                report_.peers.push_back(peer_report(db, PeerOutcome(), std::move(*buckets)));
            } else {
                kSyncLog.warn("Skipping peer {}: {}", db.host, buckets.error());
                report_.peers.push_back(peer_report(db, PeerOutcome::failed(buckets.error())));
                errors.push_back(buckets.error());
            }
        }
        // Counts against the peers that opened. With three open, two errors still make a
        // successful pull and three fail it; with none open there is no error, and it succeeds.
        if (errors.empty() || errors.size() < peers_.size()) return {};
        return fail(all_peers_failed(errors.size(), errors.back()));
    }

    Result<> push() {
        kSyncLog.info("Pushing...");
        auto buckets = transfer_buckets(server_, *staging_, device_id_, spec_);
        if (!buckets) {
            // Noted in the report as well as returned, since the report of a failed exchange is
            // stored.
            report_.add_push_failure(buckets.error());
            return fail(buckets.error());
        }
        report_.pushed = std::move(*buckets);
        return {};
    }

    ServerAccess server_;
    const SyncSpec& spec_;
    std::string device_id_;
    SyncReport& report_;
    // Set by `prepare` unless the mode is a pull; its presence is what makes `exchange` push.
    std::optional<DatabaseAccess> staging_;
    PeerSelection selection_;
    std::vector<Peer> peers_;
};

}  // namespace

Result<SyncReport> run_sync_pass(const client::HlClient& client, const SyncSpec& spec, SyncMode mode) {
    SyncReport report = SyncReport::begin(mode);
    // Asked first, so a server that does not answer ends the pass before the folder is touched.
    HL_TRY_ASSIGN(const Info info, error_as_text(client.get_info()));
    Pass pass(client, spec, info.device_id, report);
    HL_TRY(pass.prepare());

    // Held and not returned at once, so that a failed exchange still stores its report and closes
    // its stores before the error is passed on below.
    const Result<> exchanged = pass.exchange();
    if (!exchanged) {
        report.finish();
        persist_last_report(report);
    }
    pass.close();
    HL_TRY(exchanged);
    report.finish();
    return report;
}

PeerReport peer_report(const RemoteDb& db, PeerOutcome outcome, std::vector<BucketReport> buckets) {
    return {db.device_id, db.host, db.path, std::move(outcome), std::move(buckets)};
}

std::string all_peers_failed(std::size_t attempts, std::string_view last_error) {
    return fmt::format("all {} peers failed; last error: {}", attempts, last_error);
}

}  // namespace hl::sync
