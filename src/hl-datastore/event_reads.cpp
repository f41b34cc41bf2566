/*
 * Answers reads of a bucket's events: one by id, a selection, a page, a count, or those that match
 * given events. Range reads share a path: the time bounds become a `NanosRange`, `plan_scan` makes
 * of it an `EventScan` with an index and a lower bound for starts, and the scan gives the
 * statement to step through. `get_bucket` comes first, so an unknown bucket is an error even where
 * the range is empty. List reads log and skip an undecodable row unless the mode is Strict, but a
 * failing step ends any of them with an error.
 */
#include <algorithm>

#include "hl-datastore/instance.h"
#include "hl-datastore/log_targets.h"

namespace hl::datastore {
namespace {

constexpr std::int32_t kFirstVersionWithStartIndex = 5;
constexpr std::int32_t kFirstVersionWithEndIndex = 6;

// The range to look in; none when no event can lie between the bounds.
std::optional<NanosRange> searchable_range(std::optional<Timestamp> start, std::optional<Timestamp> end,
                                           std::string_view warning_if_reversed) {
    if (query_out_of_range(start, end)) return std::nullopt;
    const NanosRange range = query_nanos_range(start, end);
    if (range.start <= range.end) return range;
    kStoreLog.warn("{}", warning_if_reversed);
    return std::nullopt;
}

// The index by end leads through all that ends in or after the range, and its rows must then be sorted. That
// pays only when it is far less than the index by start would lead through.
bool prefer_endtime_index(const Bucket& bucket, const EventScan& scan) {
    // With a limit the index by start is better, as it leads through the rows by start and can
    // stop early. A bucket without both bounds gives nothing to estimate from.
    if (scan.limit || !bucket.metadata.start || !bucket.metadata.end) return false;
    const NanosRange stored = query_nanos_range(bucket.metadata.start, bucket.metadata.end);
    const auto length = [](std::int64_t from, std::int64_t to) {
        // Taken in doubles, because the distance between two distant 64-bit values can overflow. A
        // reversed pair counts as 0.
        return std::max(0.0, static_cast<double>(to) - static_cast<double>(from));
    };
    const double tail = length(std::max(scan.range.start, stored.start), stored.end);
    const double head =
        length(std::max(scan.earliest_start, stored.start), std::min(scan.range.end, stored.end));
    // With 0..1002 s stored, a range of 900..910 s and starts possible from 0 s, the tail is 102
    // and the head 910: 408 < 910 picks the index by end.
    return 4 * tail < head;
}

DatastoreError read_failure(std::string_view bucket_id, const sqlite::Error& error) {
    return internal_error("Failed to read events in bucket {}: {}", bucket_id, error);
}

DatastoreResponse<std::vector<Event>> read_events(sqlite::Connection& connection, std::string_view bucket_id,
                                                  const EventScan& scan, EventReadMode mode,
                                                  EventDataPool* given_pool = nullptr) {
    using enum EventReadMode;
    // Only Clipped cuts events to the range that was asked for; the other modes return them whole.
    const NanosRange clip = mode == Clipped ? scan.range : NanosRange();
    HL_TRY_ASSIGN(auto rows,
                  scan.select(connection).map_error(failed_to("prepare get_events SQL statement")));

    std::vector<Event> events;
    EventDataPool own_pool;
    // Equal data is shared through the pool. The caller's pool extends that over several reads,
    // the local one covers this read alone.
    EventDataPool* const pool = given_pool != nullptr ? given_pool : &own_pool;
    sqlite::SqlResult<bool> found;
    // The end of the rows and a failed step both leave the loop. `found` tells them apart
    // afterwards, so that a partial list is not returned as a whole one.
    while ((found = rows.step()).value_or(false)) {
        if (auto event = read_event_row(rows, clip, pool)) {
            events.push_back(std::move(*event));
        } else if (std::string text = corrupt_event_text(bucket_id, event.error()); mode == Strict) {
            return fail(DatastoreError{DatastoreError::Kind::CorruptEvent, std::move(text)});
        } else {
            kStoreLog.warn("{}", text);
        }
    }
    if (!found) return fail(read_failure(bucket_id, found.error()));
    return events;
}

// The start of the last row of a full page; none when fewer rows are left.
sqlite::SqlResult<std::optional<std::int64_t>> find_page_end(sqlite::Connection& connection,
                                                             const EventScan& scan, std::size_t size) {
    // The last row of a page has size - 1 older ones before it: for size 3 and starts 0, 1, 5, 5,
    // 5, 8 the offset is 2 and the result 5. A size of 0 is treated as 1, since the subtraction
    // would wrap around.
    HL_TRY_ASSIGN(auto row, scan.start_after(connection, std::max<std::size_t>(size, 1) - 1));
    HL_TRY_ASSIGN(const bool is_full, row.step());
    std::optional<std::int64_t> start;
    if (is_full) HL_TRY(row.read_row(start));
    return start;
}

}  // namespace

// The bucket must have its row id, which is dereferenced here.
EventScan DatastoreInstance::plan_scan(const Bucket& bucket, NanosRange range,
                                       std::optional<std::uint64_t> limit) {
    EventScan scan{.bucket_row = *bucket.bid, .range = range, .limit = limit};
    // SQLite refuses a statement that names a missing index, so with an older schema the choice is
    // left to SQLite and the starts stay unbounded below.
    if (schema_version_ < kFirstVersionWithStartIndex) return scan;

    // An event that overlaps the range can begin before it by no more than the longest duration:
    // with 10 s as the longest, a range from 500 s needs no starts before 490 s. Where the range
    // begins no later than the bucket does, there is nothing to cut off.
    if (bucket.metadata.start && Timestamp::from_unix_nanos(range.start) > *bucket.metadata.start) {
        scan.earliest_start = longest_events_.earliest_start(scan.bucket_row, range.start);
    }
    // `earliest_start` has to be set by now, because the estimate of the head is based on it.
    const bool by_end = schema_version_ >= kFirstVersionWithEndIndex && prefer_endtime_index(bucket, scan);
    scan.index = by_end ? EventScan::Index::ByEnd : EventScan::Index::ByStart;
    return scan;
}

DatastoreResponse<Event> DatastoreInstance::get_event(std::string_view bucket_id, std::int64_t event_id) {
    HL_TRY_ASSIGN(const Bucket* const bucket, get_bucket(bucket_id));
    HL_TRY_ASSIGN(auto row, connection_
                                ->prepare(fmt::format(
                                    "SELECT {} FROM events WHERE bucketrow = ?1 AND id = ?2", kEventColumns))
                                .map_error(failed_to("prepare get_event SQL statement")));
    const auto failed = failed_to("map get_event SQL statement");
    HL_TRY_ASSIGN(const bool found, row.bind(bucket->bid, event_id).step().map_error(failed));
    if (!found) return fail(DatastoreError{DatastoreError::Kind::NoSuchEvent, bucket->id, event_id});
    // There is no other row to go on with, so one that cannot be decoded fails the call.
    return read_event_row(row).map_error(failed);
}

DatastoreResponse<std::vector<Event>> DatastoreInstance::get_events(std::string_view bucket_id,
                                                                    const EventSelection& selection,
                                                                    EventReadMode mode, EventDataPool* pool) {
    HL_TRY_ASSIGN(const Bucket* const bucket, get_bucket(bucket_id));
    const auto scan = plan_selection(*bucket, selection);
    if (!scan) return {};
    return read_events(*connection_, bucket_id, *scan, mode, pool);
}

std::optional<EventScan> DatastoreInstance::plan_selection(const Bucket& bucket,
                                                           const EventSelection& selection) {
    const auto range = searchable_range(selection.start, selection.end, kReversedRangeWarning);
    if (!range) return std::nullopt;
    return plan_scan(bucket, *range, selection.limit);
}

// Looks up each event by id and start together, so a row whose start has changed since is not
// found. The result leaves out what is missing and may be shorter than the input; match its events
// by id, not by position.
DatastoreResponse<std::vector<Event>> DatastoreInstance::get_events_by_identity(
    std::string_view bucket_id, std::span<const Event> events) {
    HL_TRY_ASSIGN(const Bucket* const bucket, get_bucket(bucket_id));
    HL_TRY_ASSIGN(
        auto row,
        connection_
            ->prepare(fmt::format("SELECT {} FROM events WHERE bucketrow = ?1 AND id = ?2 AND starttime = ?3",
                                  kEventColumns))
            .map_error(failed_to("prepare get_events_by_identity SQL statement")));
    std::vector<Event> found;
    for (const Event& event : events) {
        const auto span = event_nanos_range(event);
        // An event outside the years that can be stored has no stored form to meet.
        if (!event.id || !span) continue;
        HL_TRY_ASSIGN(
            const bool has_row,
            row.bind(bucket->bid, *event.id, span->start).step().map_error([&](const sqlite::Error& error) {
                return read_failure(bucket_id, error);
            }));
        if (!has_row) continue;
        if (auto stored = read_event_row(row)) {
            found.push_back(std::move(*stored));
        } else {
            kStoreLog.warn("{}", corrupt_event_text(bucket_id, stored.error()));
        }
    }
    return found;
}

DatastoreResponse<EventPage> DatastoreInstance::get_events_page(std::string_view bucket_id,
                                                                const PageRequest& request) {
    HL_TRY_ASSIGN(const Bucket* const bucket, get_bucket(bucket_id));
    // An absent bound orders before any time, so `max` picks the later of those given. The page is
    // then empty and has no next one.
    if (query_out_of_range(std::max(request.start, request.from), std::nullopt)) return {};
    // `start` asks for events that still last at that time, while `from` limits where they begin.
    // The size goes in as a limit so that `plan_scan` keeps to the index by start, which finds the
    // end of the page in order.
    EventScan scan = plan_scan(*bucket, query_nanos_range(request.start, std::nullopt), request.size);
    scan.earliest_start = std::max(scan.earliest_start, query_nanos_range(request.from, std::nullopt).start);

    const auto page_end = find_page_end(*connection_, scan, request.size);
    if (!page_end) return fail(read_failure(bucket_id, page_end.error()));
    // Bounded by time instead of by count, the page holds the last run of equal starts whole.
    scan.range.end = page_end->value_or(NanosRange::kLatest);
    // Left in place, the limit would cut the run of equal starts and, as rows are selected newest
    // first, drop the oldest of the page.
    scan.limit.reset();

    EventPage page;
    HL_TRY_ASSIGN(page.events, read_events(*connection_, bucket_id, scan, EventReadMode::Raw));
    // Pages go oldest first. Among equal starts this puts the later end first, then the larger id.
    std::ranges::reverse(page.events);
    // The next page begins one nanosecond after the last start, so no run is read twice. A page
    // that was exactly filled by the last rows still names a next one, which is then empty.
    if (scan.range.end != NanosRange::kLatest) page.next = Timestamp::from_unix_nanos(scan.range.end + 1);
    return page;
}

DatastoreResponse<std::int64_t> DatastoreInstance::get_event_count(std::string_view bucket_id,
                                                                   std::optional<Timestamp> start,
                                                                   std::optional<Timestamp> end) {
    HL_TRY_ASSIGN(const Bucket* const bucket, get_bucket(bucket_id));
    const auto range = searchable_range(start, end, "Endtime in event count query was lower than starttime!");
    // As with an empty selection, this is a count of 0 and not an error.
    if (!range) return 0;
    HL_TRY_ASSIGN(auto row, plan_scan(*bucket, *range)
                                .count(*connection_)
                                .map_error(failed_to("prepare get_event_count SQL statement")));
    std::int64_t count = 0;
    HL_TRY(row.step_to_row()
               .and_then([&] { return row.read_row(count); })
               .map_error(failed_to("query get_event_count SQL statement")));
    return count;
}

}  // namespace hl::datastore
