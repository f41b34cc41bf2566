// The records that arrive as JSON from clients, peers and files: events, buckets, export documents and
// queries. The first byte picks the reader; what one reads is JSON, and the writer's form of it reads back.
#include "check.h"
#include "hl-models/bucket.h"
#include "hl-models/requests.h"

namespace {

using hl::fuzz::check;

// A bucket's list tolerates elements that are no events, never text that is no JSON. Nesting is not judged:
// the readers pass over deep values that they do not keep.
bool is_json(std::string_view text) {
    hl::json::Reader reader(text);
    static_cast<void>(reader.skip());  // `finish` has the verdict
    return reader.finish().has_value();
}

void check_event_round_trip(const hl::Event& event) {
    const std::string text = hl::json::to_text(event, hl::serialize_event);
    check(hl::json::parse(text) == hl::event_to_json_value(event), "an event's text and value agree");
    const auto again = hl::read_event_json(text);
    check(again.has_value(), "a written event reads");
    // A duration passes through seconds in a double, so only the nanoseconds beyond its precision may change.
    check(again && again->timestamp == event.timestamp && again->data == event.data && again->id == event.id,
          "a written event reads as the same event");
}

void check_bucket_round_trip(const hl::Bucket& bucket) {
    const std::string text = hl::json::to_text(bucket, hl::serialize_bucket);
    check(hl::json::parse(text) == hl::bucket_to_json_value(bucket), "a bucket's text and value agree");
    const auto again = hl::read_bucket_json(text);
    check(again.has_value(), "a written bucket reads");
    check(again && again->id == bucket.id && again->data == bucket.data && again->created == bucket.created,
          "a written bucket reads as the same bucket");
    const std::size_t events = bucket.events ? bucket.events->parsed.size() : 0;
    check(again && (again->events ? again->events->parsed.size() : 0) == events,
          "a written bucket keeps its events");
}

}  // namespace

// A document's malformed events are reported on standard output, which would drown the fuzzer's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return std::freopen("/dev/null", "w", stdout) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = hl::fuzz::as_text(data + 1, size - 1);
    bool accepted = false;
    switch (data[0] % 5) {
        case 0:
            if (const auto event = hl::read_event_json(text)) {
                accepted = true;
                check_event_round_trip(*event);
            }
            break;
        case 1:
            if (const auto events = hl::read_event_list_json(text)) {
                accepted = true;
                for (const hl::Event& event : *events) check_event_round_trip(event);
            }
            break;
        case 2:
            if (const auto bucket = hl::read_bucket_json(text)) {
                accepted = true;
                check_bucket_round_trip(*bucket);
            }
            break;
        case 3:
            if (const auto document = hl::read_buckets_export_json(text)) {
                accepted = true;
                for (const auto& [key, bucket] : document->buckets) check_bucket_round_trip(bucket);
            }
            break;
        default: accepted = hl::read_query_json(text).has_value(); break;
    }
    if (accepted) check(is_json(text), "only a JSON text reads");
    return 0;
}
