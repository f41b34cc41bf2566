/*
 * Reads a SQLite database of the sync folder, either for a summary of its buckets or for the id of
 * the device that writes it. Both open it through `open_without_traces`, which picks the way of
 * opening by whether a write-ahead log lies beside the file. The summary reports a failure as an
 * error; the id is simply absent then.
 */
#include "hl-sync/folder/db_summary.h"

#include <algorithm>

#include "hl-datastore/orphaned_log.h"
#include "hl-datastore/read_only.h"
#include "hl-platform/file_system.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;
namespace sqlite = datastore::sqlite;

// The left join keeps a bucket without events: its count is 0 and its latest end is NULL, which is
// why `summarize` reads the end as an optional.
constexpr std::string_view kQuery = R"(SELECT buckets.name, buckets.hostname,
    COUNT(events.id),
    MAX(events.endtime)
    FROM buckets
    LEFT JOIN events ON events.bucketrow = buckets.id
    GROUP BY buckets.id)";

// The ordinary open creates a write-ahead log, but is the only one to see what an existing log holds. It
// would throw away the log of an empty file, which the immutable one leaves.
sqlite::SqlResult<sqlite::Connection> open_without_traces(const fs::path& path) {
    // Appended to the whole name, as SQLite does: `x.db` has its log in `x.db-wal`.
    fs::path log = path;
    log += "-wal";
    if (platform::path_exists(log) && datastore::refuse_orphaned_log(path)) {
        return sqlite::Connection::open(path, sqlite::Access::ReadOnly);
    }
    return datastore::open_read_only(path);
}

sqlite::SqlResult<DbSummary> summarize(sqlite::Statement& rows) {
    DbSummary summary;
    for (;;) {
        HL_TRY_ASSIGN(const bool found, rows.step());
        if (!found) return summary;

        DbBucketRow& bucket = summary.buckets.emplace_back();
        std::string hostname;
        std::optional<std::int64_t> end;
        HL_TRY(rows.read_row(bucket.name, hostname, bucket.event_count, end));
        if (!summary.hostname && !hostname.empty() && hostname != "unknown") summary.hostname = hostname;
        // An empty optional orders before any value, so the first end found replaces it.
        if (end) summary.newest_end = std::max(summary.newest_end, {Timestamp::from_unix_nanos(*end)});
        summary.total_events += bucket.event_count;
    }
}

}  // namespace

Result<DbSummary> list_db_buckets(const fs::path& path) {
    auto connection = open_without_traces(path);
    if (!connection) return fail("failed to open {} read-only: {}", path, connection.error());
    auto rows = connection->prepare(kQuery);
    if (!rows) return fail("schema query failed on {}: {}", path, rows.error());
    return error_as_text(summarize(*rows));
}

// A file that does not open, a missing `key_value` table, a missing row and a NULL value all come
// out as none, so callers cannot tell them apart.
std::optional<std::string> recorded_device_id(const fs::path& path) {
    auto connection = open_without_traces(path);
    if (!connection) return std::nullopt;
    auto row = connection->prepare("SELECT value FROM key_value WHERE key = ?1");
    if (!row) return std::nullopt;
    row->bind(kWriterDeviceKey);
    std::optional<std::string> value;
    const auto found = row->step();
    if (!found || !*found || !row->read_row(value)) return std::nullopt;
    return value;
}

}  // namespace hl::sync
