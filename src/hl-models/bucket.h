#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hl-models/event.h"

namespace hl {

// The span of a bucket's events. The datastore works it out; it is written but never read.
struct BucketMetadata {
    std::optional<Timestamp> start;
    std::optional<Timestamp> end;
};

// The events that a document carries. Documents come from other installations and older versions, so an
// element that is JSON but no event is set aside instead of failing the whole. Only `parsed` is ever written.
struct TryVec {
    std::vector<Event> parsed;
    std::vector<json::Value> unparsed;
    std::size_t not_present = 0;  // elements that were null
};

// A named container of events from one source.
struct Bucket {
    std::optional<std::int64_t> bid;  // its row in the database; in no JSON form
    std::string id;
    std::string _type;
    std::string client;
    std::string hostname;
    std::optional<Timestamp> created;
    json::Object data;
    BucketMetadata metadata;
    std::optional<TryVec> events;  // only in exports and imports
    std::optional<Timestamp> last_updated;
};

using BucketMap = std::map<std::string, Bucket, std::less<>>;

// The export and import document. A key need not be the `id` of its bucket.
struct BucketsExport {
    BucketMap buckets;
};

[[nodiscard]] bool read(json::Reader& in, Bucket& bucket);
[[nodiscard]] bool read(json::Reader& in, BucketsExport& document);

[[nodiscard]] Result<Bucket, json::Error> read_bucket_json(std::string_view text);
[[nodiscard]] Result<BucketsExport, json::Error> read_buckets_export_json(std::string_view text);

// Has the keys in the order of the members.
void serialize_bucket(json::Writer& out, const Bucket& bucket);
void serialize_bucket_map(json::Writer& out, const BucketMap& buckets);
[[nodiscard]] json::Value bucket_to_json_value(const Bucket& bucket);

// For diagnostics: `Bucket { bid: Some(1), id: "a", … }`.
[[nodiscard]] std::string debug_text(const Bucket& bucket);

}  // namespace hl
