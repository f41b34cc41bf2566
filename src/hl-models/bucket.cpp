/*
 * Reads buckets and whole exports from JSON and writes them back, either straight to a writer or
 * as a JSON value. Reading sorts the elements of "events" into events, other JSON and nulls; one
 * data pool serves the whole list, so that events with equal data can share it. Both ways of
 * writing have the same keys and take only the parsed events.
 */
#include "hl-models/bucket.h"

#include <cstdio>

#include "hl-base/text.h"

namespace hl {
namespace {

using record::defaulted;
using record::nullable;
using record::required;

// Nearly every element is a plain event and is read straight from the text. The others take the detour
// through a value, in which a repeated key is no fault.
bool read_try_parse(json::Reader& in, TryVec& events, EventDataPool& pool) {
    // A failed attempt leaves the reader somewhere inside the element, so the second one has to
    // start again from here.
    const auto start = in.mark();
    if (Event event; read(in, event, pool)) {
        events.parsed.push_back(std::move(event));
        return true;
    }
    in.rewind(start);
    json::Value value;
    // Failing here means that the element cannot be read as JSON at all, and false ends the list.
    if (!read(in, value)) return false;
    if (value.is_null()) {
        ++events.not_present;
    } else if (auto event = event_from_json_value(value)) {
        events.parsed.push_back(std::move(*event));
    } else {
        events.unparsed.push_back(std::move(value));
    }
    return true;
}

// An element that is not JSON fails the whole document with the reader's own error: past it the reader has
// lost its place, and a list read on from a guessed one would quietly store less than the file holds.
bool read_try_vec_json(json::Reader& in, std::optional<TryVec>& events) {
    // Null leaves `events` without a value, while "[]" gives an empty TryVec; they are written
    // back as null and [].
    if (in.take_null()) return true;
    if (in.error()) return false;
    events.emplace();
    EventDataPool pool;
    if (read_elements(in, [&] { return read_try_parse(in, *events, pool); })) return true;

    // Goes to standard output, where the callers' users have always looked for it.
    if (const auto error = in.error(); error && error->cause == json::Error::Cause::Malformed) {
        const auto line =
            fmt::format("Failed to parse event because '{}', the event will be discarded\n", *error);
        std::fputs(line.c_str(), stdout);
        // Standard output is buffered when it goes to a pipe or a file, so the line is pushed out
        // at once.
        std::fflush(stdout);
    }
    return false;
}

void serialize_bucket_metadata(json::Writer& out, const BucketMetadata& metadata) {
    out.begin_object().member("start", metadata.start).member("end", metadata.end).end_object();
}

json::Value timestamp_value(const std::optional<Timestamp>& time) {
    return time ? json::Value(format_timestamp_json(*time)) : nullptr;
}

json::Value bucket_metadata_to_json_value(const BucketMetadata& metadata) {
    return json::Object{{"start", timestamp_value(metadata.start)}, {"end", timestamp_value(metadata.end)}};
}

json::Value try_vec_to_json_value(const TryVec& events) {
    json::Array values;
    for (const Event& event : events.parsed) values.push_back(event_to_json_value(event));
    return values;
}

template <class T>
std::string optional_text(const std::optional<T>& value) {
    return value ? fmt::format("Some({})", *value) : "None";
}

}  // namespace

bool read(json::Reader& in, Bucket& bucket) {
    // The order counts, since a record may also come as an array. `metadata` is not among the
    // fields, so whatever a document holds under that key is passed over.
    return read_record(in, "Bucket", defaulted("id", bucket.id), required("type", bucket._type),
                       required("client", bucket.client), required("hostname", bucket.hostname),
                       nullable("created", bucket.created), defaulted("data", bucket.data),
                       nullable("events", [&] { return read_try_vec_json(in, bucket.events); }),
                       nullable("last_updated", bucket.last_updated));
}

bool read(json::Reader& in, BucketsExport& document) {
    // When a key comes twice, the later bucket replaces the earlier one whole, with no merging of
    // their events.
    return read_record(in, "BucketsExport", required("buckets", document.buckets));
}

Result<Bucket, json::Error> read_bucket_json(std::string_view text) {
    return json::from_text<Bucket>(text);
}

Result<BucketsExport, json::Error> read_buckets_export_json(std::string_view text) {
    return json::from_text<BucketsExport>(text);
}

void serialize_bucket(json::Writer& out, const Bucket& bucket) {
    out.begin_object();
    out.member("id", bucket.id).member("type", bucket._type);
    out.member("client", bucket.client).member("hostname", bucket.hostname);
    out.member("created", bucket.created).member("data", bucket.data);
    // `out.key` writes the key and hands back the writer, so the function called must write
    // exactly one value.
    serialize_bucket_metadata(out.key("metadata"), bucket.metadata);
    if (bucket.events) {
        serialize_event_list(out.key("events"), bucket.events->parsed);
    } else {
        out.member("events", nullptr);
    }
    out.member("last_updated", bucket.last_updated);
    out.end_object();
}

void serialize_bucket_map(json::Writer& out, const BucketMap& buckets) {
    out.begin_object();
    // The key comes from the map and not from `bucket.id`, and the map's order makes the output
    // sorted by key.
    for (const auto& [id, bucket] : buckets) serialize_bucket(out.key(id), bucket);
    out.end_object();
}

// Must stay in step with `serialize_bucket`: a key added to one belongs in the other, or the two
// forms of a bucket differ.
json::Value bucket_to_json_value(const Bucket& bucket) {
    return json::Object{
        {"id", bucket.id},
        {"type", bucket._type},
        {"client", bucket.client},
        {"hostname", bucket.hostname},
        {"created", timestamp_value(bucket.created)},
        {"data", bucket.data},
        {"metadata", bucket_metadata_to_json_value(bucket.metadata)},
        {"events", bucket.events ? try_vec_to_json_value(*bucket.events) : nullptr},
        {"last_updated", timestamp_value(bucket.last_updated)},
    };
}

// Shows `bid`, which the JSON forms leave out. Three parsed events appear as `Some(TryVec { 3
// parsed })`, whatever else was set aside.
std::string debug_text(const Bucket& bucket) {
    return fmt::format(
        "Bucket {{ bid: {}, id: {}, _type: {}, client: {}, hostname: {}, created: {}, data: {}, "
        "metadata: BucketMetadata {{ start: {}, end: {} }}, events: {}, last_updated: {} }}",
        optional_text(bucket.bid), quoted_text(bucket.id), quoted_text(bucket._type),
        quoted_text(bucket.client), quoted_text(bucket.hostname), optional_text(bucket.created),
        json::to_text(bucket.data), optional_text(bucket.metadata.start), optional_text(bucket.metadata.end),
        bucket.events ? fmt::format("Some(TryVec {{ {} parsed }})", bucket.events->parsed.size()) : "None",
        optional_text(bucket.last_updated));
}

}  // namespace hl
