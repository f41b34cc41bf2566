/*
 * Carries out the sync engine's reads and writes on one datastore handle. Reads go straight to the
 * store and have their errors turned into text. Writes pass through committed, which commits each
 * before it reports success and watches for writes that the store had accepted and then lost. A
 * full disk or such a loss is also kept in halted_, which halting_failure hands to the caller;
 * later successes don't clear it.
 */
#include "hl-sync/engine/database_access.h"

#include <fmt/format.h>

#include "hl-platform/path.h"

namespace hl::sync {
namespace {

using datastore::DatastoreResponse;

// SQLite's own text for a disk, or a file size, that leaves no room.
constexpr std::string_view kDiskFull = "database or disk is full";

}  // namespace

template <class Write>
DatastoreResponse<> DatabaseAccess::committed(Write write) {
    // Taken before the write, because only a rise in this total shows a loss during this call;
    // losses counted earlier must not fail a write that went well.
    const std::uint64_t lost_before = store_.lost_answered_writes().total();
    DatastoreResponse<> done = write();
    // Commits only what the store accepted. After this line done holds the first failure of the
    // two steps, so the checks below cover both.
    if (done) done = store_.force_commit();
    const datastore::WriteCount lost = store_.lost_answered_writes();
    if (lost.total() > lost_before) {
        // Comes before done is looked at: the write and its commit may both report success while
        // earlier answered writes are gone, and the caller must still get an error.
        halted_ = fmt::format(
            "The disk that holds {} is full, or the database could not commit there: {} were lost after "
            "they had been answered as stored in {}",
            file_.parent_path(), datastore::describe(lost), file_);
        return fail(datastore::internal_error("{}", *halted_));
    }
    // Known only by its text, wherever in the message it stands. The store's own error is still
    // returned below; halted_ merely adds that further writes are pointless.
    if (!done && done.error().text.find(kDiskFull) != std::string::npos) {
        halted_ = fmt::format("The disk that holds {} is full: {} takes no more writes", file_.parent_path(),
                              file_);
    }
    return done;
}

std::string DatabaseAccess::description() const {
    return "Datastore()";
}

Result<BucketMap> DatabaseAccess::get_buckets() {
    return error_as_text(store_.get_buckets());
}

DatastoreResponse<Bucket> DatabaseAccess::get_bucket(std::string_view bucket_id) {
    return store_.get_bucket(bucket_id);
}

DatastoreResponse<> DatabaseAccess::create_bucket(const Bucket& bucket) {
    return committed([&] { return store_.create_bucket(bucket); });
}

Result<std::vector<Event>> DatabaseAccess::get_events(std::string_view bucket_id,
                                                      const datastore::EventSelection& selection) {
    return error_as_text(store_.get_events(bucket_id, selection, datastore::EventReadMode::Clipped));
}

Result<Event> DatabaseAccess::get_event(std::string_view bucket_id, std::int64_t event_id) {
    return error_as_text(store_.get_event(bucket_id, event_id));
}

Result<std::int64_t> DatabaseAccess::get_event_count(std::string_view bucket_id) {
    return error_as_text(store_.get_event_count(bucket_id));
}

Result<std::int64_t> DatabaseAccess::count_events(std::string_view bucket_id, Timestamp start,
                                                  std::optional<Timestamp> end) {
    return error_as_text(store_.get_event_count(bucket_id, start, end));
}

Result<> DatabaseAccess::for_each_page(std::string_view bucket_id, std::optional<Timestamp> from,
                                       PageVisitor visit) {
    // An empty from is a valid start, while an empty next means the end. The loop therefore tests
    // after the first page, and visit runs once even if the bucket has a single page. A failed
    // read or a failing visit ends the walk at once, with the earlier pages already handed over.
    datastore::PageRequest request{.from = from, .size = kPageSize};
    do {
        HL_TRY_ASSIGN(datastore::EventPage page, error_as_text(store_.get_events_page(bucket_id, request)));
        HL_TRY(visit(std::move(page.events)));
        request.from = page.next;
    } while (request.from);
    return {};
}

Result<AccessMethod::StoredForms> DatabaseAccess::as_stored(std::string_view bucket_id,
                                                            std::span<const Event> events) {
    // The worker judges with the very rules that it stores with.
    HL_TRY_ASSIGN(std::vector<std::optional<Event>> stored,
                  error_as_text(store_.filter_events(bucket_id, events)));
    return StoredForms(std::move(stored));
}

Result<> DatabaseAccess::insert_events(std::string_view bucket_id, std::vector<Event> events) {
    return error_as_text(committed([&]() -> DatastoreResponse<> {
        // Moving the events out is sound because committed calls the lambda exactly once; a retry
        // there would insert an empty list.
        HL_TRY(store_.insert_events(bucket_id, std::move(events)));
        return {};
    }));
}

Result<> DatabaseAccess::heartbeat(std::string_view bucket_id, const Event& event, double pulsetime) {
    return error_as_text(committed([&]() -> DatastoreResponse<> {
        HL_TRY(store_.heartbeat(bucket_id, event, pulsetime));
        return {};
    }));
}

Result<> DatabaseAccess::delete_events(std::string_view bucket_id, std::span<const std::int64_t> event_ids) {
    return error_as_text(committed([&]() -> DatastoreResponse<> {
        HL_TRY(store_.delete_events_by_id(bucket_id, event_ids));
        return {};
    }));
}

}  // namespace hl::sync
