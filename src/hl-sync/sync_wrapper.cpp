/*
 * Runs sync passes between this client and the host folders of one sync directory. Both ways of
 * pulling first settle which database files to read, then hand each one to the local `pull`, which
 * waits for the client's start before its pass. When several devices are pulled, their results and
 * failures are gathered in one report; a pull from one host returns its error directly. A push
 * goes straight to a pass over the folder named after the client's own host.
 */
#include "hl-sync/sync_wrapper.h"

#include "hl-base/log.h"
#include "hl-platform/path.h"
#include "hl-sync/engine/pass.h"
#include "hl-sync/folder/paths.h"
#include "hl-sync/folder/selection_report.h"
#include "hl-sync/report/report_file.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;
using client::HlClient;

constexpr log::Target kLog{"hl_sync::sync_wrapper"};

fs::path host_folder(const fs::path& sync_dir, std::string_view host) {
    return sync_dir / platform::path_from_utf8(host);
}

Result<SyncReport> pull(const HlClient& client, const fs::path& host_dir, const fs::path& database) {
    HL_TRY(client.wait_for_start());
    return run_sync_pass(client, {.path = host_dir, .path_db = database}, SyncMode::Pull);
}

}  // namespace

Result<SyncReport> pull_all(const HlClient& client, const fs::path& sync_dir) {
    HL_TRY_ASSIGN(std::vector<RemoteDb> found, list_remote_dbs(sync_dir));
    const auto [selected, skipped] = pick_db_per_device(std::move(found));
    const std::vector<fs::path> paths = paths_of(selected);

    SyncReport report = SyncReport::begin(SyncMode::Pull);
    for (const auto& [db, reason] : skipped)
        report.peers.push_back(peer_report(db, PeerOutcome::skipped(reason)));
    report.add_warnings(report_remote_selection(sync_dir, std::nullopt, paths));
    if (selected.empty()) {
        kLog.info("No remote databases found in {}", sync_dir);
    } else {
        kLog.info("Pulling {} remote database(s): {}", selected.size(), quoted_list(paths));
    }

    std::vector<std::string> errors;
    for (const RemoteDb& db : selected) {
        // A peer that fails is recorded and the loop goes on, so one bad database does not keep
        // the others from being pulled.
        if (Result<SyncReport> pulled = pull(client, host_folder(sync_dir, db.host), db.path)) {
            report.merge(std::move(*pulled));
        } else {
            kLog.warn("Skipping peer '{}' ({}): {}", db.host, db.path, pulled.error());
            report.peers.push_back(peer_report(db, PeerOutcome::failed(pulled.error())));
            errors.push_back(pulled.error());
        }
    }
    report.finish();
    // With 3 selected and 2 errors the report is returned as a success. The test for no errors
    // also covers an empty selection, where 0 < 0 is false and `errors.back()` below would have no
    // element to read.
    if (errors.empty() || errors.size() < selected.size()) return report;
    persist_last_report(report);
    return fail(all_peers_failed(errors.size(), errors.back()));
}

Result<SyncReport> pull_from_host(const HlClient& client, const fs::path& sync_dir, std::string_view host) {
    const fs::path host_dir = host_folder(sync_dir, host);
    HL_TRY_ASSIGN(const std::vector<RemoteDb> found, find_host_db_files(host_dir));
    if (found.empty()) return fail("No db found in sync folder {}", host_dir);
    if (found.size() > 1) {
        kLog.warn("More than one db found in sync folder for host, choosing best db {}",
                  quoted_list(paths_of(found)));
    }
    // `choose_best_db` gives an index into `found`, which the check above has shown not to be
    // empty.
    return pull(client, host_dir, found[choose_best_db(found)].path);
}

Result<SyncReport> push(const HlClient& client, const fs::path& sync_dir) {
    return run_sync_pass(client, {.path = host_folder(sync_dir, client.host_name())}, SyncMode::Push);
}

}  // namespace hl::sync
