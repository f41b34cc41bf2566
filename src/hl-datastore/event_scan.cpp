/*
 * Builds the SQL for going through one bucket's events within a time range. `query` writes the
 * conditions that the three statements share and binds their values; `select`, `count` and
 * `start_after` add the columns, the order and the number of rows.
 */
#include "hl-datastore/event_scan.h"

#include <algorithm>
#include <limits>

namespace hl::datastore {
namespace {

// INDEXED BY is binding: SQLite fails to prepare the statement when the index is missing, so the
// scan may name one only where the schema has it.
std::string_view table_text(EventScan::Index index) {
    switch (index) {
        case EventScan::Index::ByStart: return "events INDEXED BY events_bucketrow_starttime_endtime_index";
        case EventScan::Index::ByEnd: return "events INDEXED BY events_bucketrow_endtime_starttime_index";
        case EventScan::Index::SqlitesChoice: break;
    }
    return "events";
}

// SQLite's integers are signed. Cast without the cap, a huge count would turn negative, which
// means no limit in LIMIT and zero in OFFSET.
std::int64_t capped(std::uint64_t rows) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(rows, std::numeric_limits<std::int64_t>::max()));
}

template <class... Params>
sqlite::SqlResult<sqlite::Statement> query(sqlite::Connection& connection, const EventScan& scan,
                                           std::string_view columns, std::string_view tail,
                                           Params... params) {
    HL_TRY_ASSIGN(
        auto statement,
        connection.prepare(fmt::format(
            "SELECT {} FROM {} WHERE bucketrow = ?1 AND endtime >= ?2 AND starttime BETWEEN ?3 AND ?4 {}",
            columns, table_text(scan.index), tail)));
    // The order must match ?1 to ?4; a value for the ?5 in `tail` follows them.
    statement.bind(scan.bucket_row, scan.range.start, scan.earliest_start, scan.range.end, params...);
    return statement;
}

}  // namespace

sqlite::SqlResult<sqlite::Statement> EventScan::select(sqlite::Connection& connection,
                                                       std::string_view columns) const {
    constexpr std::int64_t kNoLimit = -1;
    return query(connection, *this, columns, "ORDER BY starttime DESC, endtime ASC, id ASC LIMIT ?5",
                 limit ? capped(*limit) : kNoLimit);
}

sqlite::SqlResult<sqlite::Statement> EventScan::count(sqlite::Connection& connection) const {
    return query(connection, *this, "count(*)", "");
}

sqlite::SqlResult<sqlite::Statement> EventScan::start_after(sqlite::Connection& connection,
                                                            std::uint64_t older_rows) const {
    // The cast keeps one row with a fraction for its start from ending a walk through the bucket.
    return query(connection, *this, "CAST(starttime AS INTEGER)", "ORDER BY starttime ASC LIMIT 1 OFFSET ?5",
                 capped(older_rows));
}

}  // namespace hl::datastore
