#include "hl-datastore/export.h"
#include "hl-datastore/export_stream.h"

namespace hl::datastore {
namespace {

constexpr std::string_view kWriteExport = "write export";

DatastoreResponse<> write_bucket(ExportStream& stream, json::Writer& out, DatastoreInstance& store,
                                 const Bucket& bucket) {
    out.key(bucket.id).begin_object();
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

}  // namespace hl::datastore
