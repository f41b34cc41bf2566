/*
 * Stores the latest report on disk and loads it again. Writing and reading share
 * `last_report_path`, so they agree on the place as long as the environment does. A write goes to
 * a temporary file that is then renamed over the real one, so a reader finds either the old report
 * or the new one and not half of one.
 */
#include "hl-sync/report/report_file.h"

#include <algorithm>

#include "hl-base/log.h"
#include "hl-platform/environment.h"
#include "hl-platform/file_system.h"
#include "hl-platform/process.h"
#include "hl-sync/report/report_json.h"
#include "hl-sync/settings/locations.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;

constexpr log::Target kLog{"hl_sync::report"};
constexpr std::string_view kFileName = "last-sync-report.json";

Result<fs::path> last_report_path() {
    // An empty variable counts as unset and leads to the default place.
    if (const auto chosen = platform::get_env("HL_SYNC_LAST_REPORT"); chosen && !chosen->empty()) {
        return platform::path_from_utf8(*chosen);
    }
    const auto data_dir = find_server_data_dir();
    if (!data_dir) return fail("Could not get data dir");
    return *data_dir / kProgramName / kFileName;
}

// Two programs may write the report at once, so each has a sibling of its own.
fs::path temporary_sibling(const fs::path& path) {
    // A path that ends in a separator has no file name, so the default name stands in for it.
    const std::string name =
        path.has_filename() ? platform::path_bytes(path.filename()) : std::string(kFileName);
    // A time that has no nanosecond count, or one before 1970, becomes 0, which keeps a minus sign
    // out of the name.
    const std::int64_t nanos = std::max<std::int64_t>(Timestamp::now().unix_nanos().value_or(0), 0);
    // The temporary file shares the target's folder, so the rename does not have to cross file
    // systems.
    return path.parent_path() /
           platform::path_from_utf8(fmt::format("{}.tmp.{}-{}", name, platform::process_id(), nanos));
}

Result<> write_last_report(const SyncReport& report) {
    HL_TRY_ASSIGN(const fs::path path, last_report_path());
    // A bare file name has no parent, and there is then no folder to create.
    if (path.has_parent_path()) HL_TRY(error_as_text(platform::create_folders(path.parent_path())));
    // Serializing comes before the temporary file is written, so a report that cannot be
    // serialized leaves the folder's files and the previous report as they were.
    HL_TRY_ASSIGN(const std::string text, serialize_sync_report(report));
    const fs::path temporary = temporary_sibling(path);
    HL_TRY(error_as_text(platform::write_file(temporary, text)));
    HL_TRY(error_as_text(platform::rename_path(temporary, path)));
    kLog.debug("Wrote last sync report to {}", path);
    return {};
}

}  // namespace

void persist_last_report(const SyncReport& report) {
    if (const auto written = write_last_report(report); !written) {
        kLog.warn("Failed to persist last sync report: {}", written.error());
    }
}

Result<std::optional<SyncReport>> load_last_report() {
    HL_TRY_ASSIGN(const fs::path path, last_report_path());
    // A first run has no report yet, which is not an error. A file that exists but cannot be read
    // or parsed is one.
    if (!platform::path_exists(path)) return std::nullopt;
    HL_TRY_ASSIGN(const std::string text, error_as_text(platform::read_text_file(path)));
    return error_as_text(parse_sync_report(text));
}

}  // namespace hl::sync
