/*
 * Streams buckets and event lists as JSON. The writer appends to the stream's buffer, which the
 * stream empties between events, so the text is composed strictly in order. An error returns at
 * once and leaves the brackets open; they are closed only after the last row has been read.
 */
#include "hl-datastore/export.h"
#include "hl-datastore/export_stream.h"
#include "hl-datastore/log_targets.h"

namespace hl::datastore {
namespace {

constexpr std::string_view kWriteExport = "write export";

DatastoreResponse<> write_bucket(ExportStream& stream, json::Writer& out, DatastoreInstance& store,
                                 const Bucket& bucket) {
    out.key(bucket.id).begin_object();
    // Held in a variable because the loop walks members inside it. `events` is skipped there and
    // written last, from the rows, so that the key does not occur twice.
    const json::Value header = bucket_to_json_value(bucket);
    for (const auto& [name, value] : *header.as_object()) {
        if (name != "events") out.member(name, value);
    }

    out.key("events").begin_array();
    HL_TRY_ASSIGN(auto rows,
                  store.plan_scan(bucket, {}).select(store.connection()).map_error(failed_to(kWriteExport)));
    HL_TRY(
        stream.write_events(rows, bucket.id, {}, [&](const Event& event) { serialize_event(out, event); }));
    out.end_array().end_object();
    return {};
}

}  // namespace

DatastoreResponse<> write_export_json(platform::File& file, DatastoreInstance& store,
                                      std::optional<std::string_view> bucket_id) {
    // An unknown id must fail before anything is written; the loop below would merely match
    // nothing and give an empty `buckets` object.
    if (bucket_id) HL_TRY(store.get_bucket(*bucket_id));
    ExportStream stream(file, {.read = kWriteExport, .write = kWriteExport});
    json::Writer out(stream.buffer());

    out.begin_object().key("buckets").begin_object();
    for (const auto& [id, bucket] : store.cached_buckets()) {
        if (!bucket_id || id == *bucket_id) HL_TRY(write_bucket(stream, out, store, bucket));
    }
    out.end_object().end_object();
    return stream.flush().map_error(failed_to("flush export"));
}

DatastoreResponse<StagedText> write_events_json(DatastoreInstance& store, std::string_view bucket_id,
                                                const EventSelection& selection, std::size_t memory_bytes) {
    HL_TRY_ASSIGN(const Bucket* const bucket, store.get_bucket(bucket_id));
    // The stream keeps only a view of this text, so it must outlive the stream.
    const std::string read_failure = fmt::format("read events in bucket {}", bucket_id);
    ExportStream stream(memory_bytes, {.read = read_failure, .write = "write events"}, kStoreLog);
    json::Writer out(stream.buffer());
    out.begin_array();
    // Without a scan the result is `[]`. With `memory_bytes` 0, the `[` alone is over the limit,
    // so a scan goes to a file before its first row.
    if (const auto scan = store.plan_selection(*bucket, selection)) {
        HL_TRY_ASSIGN(
            auto rows,
            scan->select(store.connection()).map_error(failed_to("prepare get_events SQL statement")));
        HL_TRY(stream.write_events(rows, bucket_id, scan->range,
                                   [&](const Event& event) { serialize_event(out, event); }));
    }
    out.end_array();
    return stream.finish();
}

}  // namespace hl::datastore
