/*
 * Turns the length of a bucket's longest event into the lowest start that a read must cover, and
 * remembers that length per bucket. A lookup first compares SQLite's data version with the
 * remembered one, then measures the bucket only if no length is left for it. Writes of this
 * connection do not change that version, so they have to come in through the note methods.
 */
#include "hl-datastore/longest_events.h"

#include <algorithm>

#include "hl-datastore/stored_form.h"

namespace hl::datastore {
namespace {

// Changes with every commit of another connection, and with none of this one.
std::optional<std::int64_t> read_data_version(sqlite::Connection& connection) {
    return connection.query_optional<std::int64_t>("PRAGMA data_version").value_or(std::nullopt);
}

}  // namespace

LongestEvents::LongestEvents(sqlite::Connection& connection)
    : connection_(&connection), data_version_(read_data_version(connection)) {}

std::int64_t LongestEvents::earliest_start(std::int64_t bucket_row, std::int64_t instant) {
    const std::optional<Duration> reach = longest(bucket_row);
    // Reading from the earliest instant misses nothing, so it also serves where the subtraction
    // overflows. A reach of 10 and an instant of 100 give 90.
    if (!reach) return NanosRange::kEarliest;
    return checked_sub(instant, reach->nanos()).value_or(NanosRange::kEarliest);
}

void LongestEvents::note_event(std::int64_t bucket_row, Duration duration) {
    const auto known = by_bucket_row_.find(bucket_row);
    // An unmeasured bucket stays out of the map: this one duration would pass for a measurement
    // and hide longer events already stored.
    if (known != by_bucket_row_.end()) known->second = std::max(known->second, duration);
}

void LongestEvents::note_empty_bucket(std::int64_t bucket_row) {
    by_bucket_row_[bucket_row] = Duration();
}

// None when the bucket cannot be measured, which costs time but no events.
std::optional<Duration> LongestEvents::longest(std::int64_t bucket_row) {
    const auto version = read_data_version(*connection_);
    if (!version || version != data_version_) by_bucket_row_.clear();
    data_version_ = version;

    if (const auto known = by_bucket_row_.find(bucket_row); known != by_bucket_row_.end())
        return known->second;
    const auto nanos = connection_->query_value<std::int64_t>(
        "SELECT max(0, coalesce(max(endtime - starttime), 0)) FROM events WHERE bucketrow = ?1", bucket_row);
    if (!nanos) return std::nullopt;
    return by_bucket_row_[bucket_row] = Duration::from_nanos(*nanos);
}

}  // namespace hl::datastore
