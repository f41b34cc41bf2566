#include "hl-sync/sync_command.h"

#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "hl-platform/path.h"
#include "hl-sync/engine/databases.h"
#include "hl-sync/engine/pass.h"
#include "hl-sync/folder/discovery.h"
#include "hl-sync/folder/paths.h"
#include "hl-sync/program_log.h"
#include "hl-sync/report/report_file.h"
#include "hl-sync/report/report_text.h"
#include "hl-sync/sync_wrapper.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;
using client::HlClient;

void record(const SyncReport& report) {
    kProgramLog.info("{}", log::Lines{format_pass_summary(report)});
    persist_last_report(report);
}

Result<> pull_from_hosts(const HlClient& client, const fs::path& sync_dir, std::span<const std::string> hosts,
                         SyncReport& report) {
    for (const std::string& host : hosts) {
        kProgramLog.info("Pulling from host: {}", host);
        Result<SyncReport> pulled = pull_from_host(client, sync_dir, host);
        if (!pulled) {
            report.add_pull_failure(host, pulled.error());
            return fail(pulled.error());
        }
        report.merge(std::move(*pulled));
    }
    return {};
}

Result<> push_local_data(const HlClient& client, const fs::path& sync_dir, SyncReport& report) {
    kProgramLog.info("Pushing local data");
    Result<SyncReport> pushed = push(client, sync_dir);
    if (!pushed) {
        report.add_push_failure(pushed.error());
        return fail(pushed.error());
    }
    report.merge(std::move(*pushed));
    return {};
}

// A pass reads only the databases in the device folders directly in the sync folder, and passes over any
// other in silence.
bool lies_in_device_folder(const fs::path& sync_dir, const fs::path& database) {
    const std::optional<fs::path> below = path_below(sync_dir, database);
    if (!below || std::distance(below->begin(), below->end()) != 2) return false;
    const fs::path device_dir = sync_dir / *below->begin();
    return !is_hidden(device_dir) && name_of(device_dir).has_value();
}

// The pass passes over this device's own databases in silence too, and only it tells which they are.
Result<> check_sync_db_is_read(const HlClient& client, const SyncSpec& spec) {
    if (!spec.path_db) return {};
    HL_TRY_ASSIGN(const Info info, error_as_text(client.get_info()));
    HL_TRY_ASSIGN(const PeerSelection selection, find_remotes(spec.path, info.device_id, spec.path_db));
    if (!selection.selected.empty()) return {};
    if (contains(platform::path_display(*spec.path_db), info.device_id) ||
        is_own_database(spec.path, info.device_id, *spec.path_db)) {
        return fail("Sync db path is a database of this device ({}), which a pass does not pull: {}",
                    info.device_id, *spec.path_db);
    }
    return fail("Sync db path is not among the databases that a pass finds: {}", *spec.path_db);
}

// The user named one file, and a pull that read nothing of it must not pass for one that did. A peer that a
// pass finds for itself is only skipped for its version, which is that device's good right. A file that does
// not open at all fails the pass itself.
Result<> check_sync_db_is_readable(const SyncSpec& spec, SyncMode mode) {
    if (!spec.path_db || mode == SyncMode::Push) return {};
    Result<PeerDbOpen> opened = open_peer_db_readonly(*spec.path_db);
    if (!opened) return {};
    if (const auto* version = std::get_if<Incompatible>(&*opened)) {
        return fail("Sync db path is not a database that this version can read: {}: {}", *spec.path_db,
                    version->message);
    }
    std::get<DatabaseAccess>(*opened).close();
    return {};
}

}  // namespace

Result<> pull_then_push(const HlClient& client, const fs::path& sync_dir, const NameList& hosts) {
    SyncReport report = SyncReport::begin(SyncMode::Both);
    Result<> outcome;
    if (hosts) {
        outcome = pull_from_hosts(client, sync_dir, *hosts, report);
    } else {
        kProgramLog.info("Pulling from all hosts");
        // When this fails it has stored what there is to tell.
        HL_TRY_ASSIGN(SyncReport pulled, pull_all(client, sync_dir));
        report.merge(std::move(pulled));
    }
    if (outcome) outcome = push_local_data(client, sync_dir, report);
    report.finish();
    record(report);
    return outcome;
}

Result<SyncSpec> make_sync_spec(const fs::path& sync_dir, const PassOptions& options) {
    if (options.sync_db) {
        kProgramLog.info("Using sync db: {}", *options.sync_db);
        if (!options.sync_db->is_absolute()) return fail("Sync db path must be absolute");
        if (!path_below(sync_dir, *options.sync_db)) return fail("Sync db path must be in sync directory");
        // A pass narrowed to nothing would pull nothing and still succeed.
        if (!platform::path_exists(*options.sync_db))
            return fail("Sync db path does not exist: {}", *options.sync_db);
        if (!platform::is_file(*options.sync_db))
            return fail("Sync db path is not a file: {}", *options.sync_db);
        // A pull takes only files named as databases, so any other would be passed over in silence too.
        if (!has_db_extension(*options.sync_db))
            return fail("Sync db path is not a database: {}", *options.sync_db);
        if (!lies_in_device_folder(sync_dir, *options.sync_db)) {
            return fail(
                "Sync db path is not in a device folder of the sync directory "
                "(<sync dir>/<device id>/<name>.db), where a pass reads: {}",
                *options.sync_db);
        }
    }
    return SyncSpec{.path = sync_dir,
                    .path_db = options.sync_db,
                    .buckets = options.buckets,
                    .start = options.start_date};
}

Result<> run_recorded_pass(const HlClient& client, const SyncSpec& spec, SyncMode mode) {
    HL_TRY(check_sync_db_is_read(client, spec));
    HL_TRY(check_sync_db_is_readable(spec, mode));
    return run_sync_pass(client, spec, mode).map(record);
}

}  // namespace hl::sync
