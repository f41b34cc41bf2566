#include "hl-sync/engine/database_access.h"

namespace hl::sync {
namespace {

using datastore::DatastoreResponse;

template <class T>
DatastoreResponse<> committed(const datastore::DatastoreHandle& store, const DatastoreResponse<T>& written) {
    if (!written) return fail(written.error());
    return store.force_commit();
}

}  // namespace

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
    return store_.create_bucket(bucket);
}

Result<std::vector<Event>> DatabaseAccess::get_events(std::string_view bucket_id,
                                                      const datastore::EventSelection& selection) {
    return error_as_text(store_.get_events(bucket_id, selection, datastore::EventReadMode::CompleteClipped));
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
    return error_as_text(committed(store_, store_.insert_events(bucket_id, std::move(events))));
}

Result<> DatabaseAccess::heartbeat(std::string_view bucket_id, const Event& event, double pulsetime) {
    return error_as_text(committed(store_, store_.heartbeat(bucket_id, event, pulsetime)));
}

Result<> DatabaseAccess::delete_events(std::string_view bucket_id, std::span<const std::int64_t> event_ids) {
    return error_as_text(committed(store_, store_.delete_events_by_id(bucket_id, event_ids)));
}

}  // namespace hl::sync
