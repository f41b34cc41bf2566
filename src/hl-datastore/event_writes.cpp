#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "hl-datastore/instance.h"

namespace hl::datastore {
namespace {

// New ids continue after the highest that was ever stored, so one near the end of the range would use them up
// and fail every later insert.
constexpr std::int64_t kHighestChosenId = std::int64_t{1} << 62;

// Not one INSERT OR REPLACE: for that SQLite sets a copy of each page aside with every row, at several times
// the cost of the write itself.
constexpr std::string_view kInsertEvent =
    "INSERT INTO events(bucketrow, id, starttime, endtime, data) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr std::string_view kUpdateEvent =
    "UPDATE events SET starttime = ?3, endtime = ?4, data = ?5 WHERE bucketrow = ?1 AND id = ?2";

// Half the cost of a single insert is the statement's own, which a batch pays once.
constexpr std::size_t kBatchSize = 64;

// OR FAIL keeps the rows before a failure, which again spares SQLite the copies.
const std::string& insert_batch_sql() {
    static const std::string sql =
        fmt::format("INSERT OR FAIL INTO events(bucketrow, starttime, endtime, data) VALUES {}",
                    fmt::join(std::vector<std::string_view>(kBatchSize, "(?, ?, ?, ?)"), ", "));
    return sql;
}

// The events at the front that one statement stores: a full batch of those without an id, or else the first.
std::span<Event> next_to_store(std::span<Event> events) {
    const auto has_id = [](const Event& event) { return event.id.has_value(); };
    const bool is_batch =
        events.size() >= kBatchSize && std::ranges::none_of(events.first(kBatchSize), has_id);
    return events.first(is_batch ? kBatchSize : 1);
}

// Stores the events of one list, which lie within the supported years, and sets their ids.
class EventInserter {
public:
    EventInserter(sqlite::Connection& connection, sqlite::Statement insert, std::int64_t bucket_row)
        : connection_(connection), insert_(std::move(insert)), bucket_row_(bucket_row) {}

    sqlite::SqlResult<> store_one(Event& event) {
        const auto [start, end] = *event_nanos_range(event);
        HL_TRY_ASSIGN(const IdUse use, event.id ? use_of(*event.id) : IdUse::None);
        if (use == IdUse::Replaces) {
            HL_TRY(connection_.execute(kUpdateEvent, bucket_row_, event.id, start, end, data_text(event)));
            has_replaced_ = true;
        } else if (use == IdUse::IsKept) {
            HL_TRY(insert_.bind(bucket_row_, event.id, start, end, data_text(event)).run());
        } else {
            HL_TRY(
                insert_.bind(bucket_row_, std::optional<std::int64_t>(), start, end, data_text(event)).run());
            take_new_ids({&event, 1});
        }
        return {};
    }

    // A replacement may narrow the bucket's span, where the event that it replaces held one of its bounds.
    [[nodiscard]] bool has_replaced() const { return has_replaced_; }

    sqlite::SqlResult<> store_batch(std::span<Event> events) {
        HL_TRY_ASSIGN(auto insert, connection_.prepare(insert_batch_sql()));
        for (const Event& event : events) {
            const auto [start, end] = *event_nanos_range(event);
            insert.bind_more(bucket_row_, start, end, data_text(event));
        }
        HL_TRY(insert.run());
        take_new_ids(events);
        return {};
    }

private:
    enum class IdUse { None, IsKept, Replaces };

    sqlite::SqlResult<IdUse> use_of(std::int64_t id) {
        // An id that was handed out a moment ago cannot be meant for the event that got it.
        if (std::ranges::binary_search(new_ids_, id)) return IdUse::None;
        HL_TRY_ASSIGN(const auto owner, connection_.query_optional<std::int64_t>(
                                            "SELECT bucketrow FROM events WHERE id = ?1", id));
        if (owner) return *owner == bucket_row_ ? IdUse::Replaces : IdUse::None;
        return id <= kHighestChosenId ? IdUse::IsKept : IdUse::None;
    }

    // The rows of one statement are numbered without gaps.
    void take_new_ids(std::span<Event> inserted) {
        std::int64_t id = connection_.last_insert_row_id() - std::ssize(inserted);
        for (Event& event : inserted) event.id = new_ids_.emplace_back(++id);
    }

    // Lasts until the next call.
    std::string_view data_text(const Event& event) {
        text_.clear();
        json::Writer(text_).value(*event.data);
        return text_;
    }

    sqlite::Connection& connection_;
    sqlite::Statement insert_;
    std::int64_t bucket_row_;
    std::vector<std::int64_t> new_ids_;  // ascending
    std::string text_;
    bool has_replaced_ = false;
};

}  // namespace

DatastoreResponse<std::vector<Event>> DatastoreInstance::insert_events(std::string_view bucket_id,
                                                                       std::vector<Event> events) {
    HL_TRY_ASSIGN(Bucket* const bucket, get_bucket(bucket_id));
    HL_TRY(check_storable(events));
    HL_TRY_ASSIGN(
        auto insert,
        connection_->prepare(kInsertEvent).map_error(failed_to("prepare insert_events SQL statement")));
    EventInserter inserter(*connection_, std::move(insert), *bucket->bid);

    for (std::span<Event> rest(events); !rest.empty();) {
        const std::span<Event> next = next_to_store(rest);
        // Beforehand, since a batch that fails may have stored some of them.
        for (const Event& event : next) extend_bucket_bounds(*bucket, event);
        const auto stored = next.size() == 1 ? inserter.store_one(next.front()) : inserter.store_batch(next);
        if (!stored) {
            static_cast<void>(refresh_bucket_bounds(*bucket));
            return fail(
                internal_error("Failed to insert event: {}, {}", debug_text(next.front()), stored.error()));
        }
        rest = rest.subspan(next.size());
    }
    // As after a deletion. Should that fail, the span stays as wide as it was, as without a replacement.
    if (inserter.has_replaced()) static_cast<void>(refresh_bucket_bounds(*bucket));
    return events;
}

DatastoreResponse<> DatastoreInstance::replace_last_event(std::string_view bucket_id, std::int64_t event_id,
                                                          const Event& event) {
    HL_TRY_ASSIGN(Bucket* const bucket, get_bucket(bucket_id));
    HL_TRY_ASSIGN(
        auto update,
        connection_->prepare(kUpdateEvent).map_error(failed_to("prepare replace_last_event SQL statement")));
    HL_TRY_ASSIGN(const NanosRange span, event_nanos_range(event));
    update.bind(bucket->bid, event_id, span.start, span.end, json::to_text(*event.data));
    HL_TRY_ASSIGN(const auto changed,
                  update.run().map_error(failed_to("execute replace_last_event SQL statement")));
    if (changed == 0) {
        return fail(internal_error(
            "replace_last_event matched 0 rows for event_id {} - cache/DB inconsistency", event_id));
    }
    extend_bucket_bounds(*bucket, event);
    return {};
}

DatastoreResponse<> DatastoreInstance::delete_events_by_id(std::string_view bucket_id,
                                                           std::span<const std::int64_t> event_ids) {
    HL_TRY_ASSIGN(Bucket* const bucket, get_bucket(bucket_id));
    HL_TRY_ASSIGN(auto removal, connection_->prepare("DELETE FROM events WHERE bucketrow = ?1 AND id = ?2")
                                    .map_error(failed_to("prepare delete_events_by_id SQL statement")));
    for (const std::int64_t id : event_ids) {
        if (const auto deleted = removal.bind(bucket->bid, id).run(); !deleted) {
            return fail(internal_error("Failed to delete event with id {} in bucket {}: {}", id, bucket_id,
                                       deleted.error().diagnostic()));
        }
    }
    return refresh_bucket_bounds(*bucket);
}

}  // namespace hl::datastore
