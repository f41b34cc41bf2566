#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "hl-datastore/sqlite.h"
#include "hl-datastore/stored_form.h"

namespace hl::datastore {

inline constexpr std::string_view kReversedRangeWarning = "Starttime in event query was lower than endtime!";

// The rows of one bucket that a read goes through, and the way to them. Each function gives a bound statement
// that has not been stepped yet.
struct EventScan {
    enum class Index { SqlitesChoice, ByStart, ByEnd };

    std::int64_t bucket_row = 0;
    NanosRange range;  // the rows end at or after its start and begin at or before its end
    std::int64_t earliest_start = NanosRange::kEarliest;
    std::optional<std::uint64_t> limit;
    Index index = Index::SqlitesChoice;

    // Newest start first; of equal starts the earlier end, then the smaller id.
    [[nodiscard]] sqlite::SqlResult<sqlite::Statement> select(sqlite::Connection& connection,
                                                              std::string_view columns = kEventColumns) const;

    // One row with their number, whatever the limit.
    [[nodiscard]] sqlite::SqlResult<sqlite::Statement> count(sqlite::Connection& connection) const;

    // One row with the start of the row that has so many older ones before it, if there is one.
    [[nodiscard]] sqlite::SqlResult<sqlite::Statement> start_after(sqlite::Connection& connection,
                                                                   std::uint64_t older_rows) const;
};

}  // namespace hl::datastore
