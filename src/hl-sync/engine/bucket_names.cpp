/*
 * Builds and takes apart the ids of imported buckets: a base, the marker, then an origin.
 * synced_bucket_id joins the parts as given, so a caller that wants a sanitized origin must pass
 * one. Matching reads the origin from the bucket's data and not from the tail of its id.
 */
#include "hl-sync/engine/bucket_names.h"

#include "hl-base/text.h"

namespace hl::sync {

std::string sanitize_origin(std::string_view text) {
    // The dotted capital I is the one letter whose lower case is two characters: an "i" and a combining dot.
    const std::string lower = to_lower(replace_all(text, "İ", "i\u0307"));
    std::string origin;
    bool replacing = false;
    for (const char c : lower) {
        const bool allowed = is_ascii_alphanumeric(c) || c == '-' || c == '_';
        // A run of refused bytes gives one underscore, but an underscore in the input is kept and
        // ends the run: "a _ b" becomes "a___b".
        if (allowed || !replacing) origin += allowed ? c : '_';
        replacing = !allowed;
    }
    const std::size_t first = origin.find_first_not_of('_');
    if (first == std::string::npos) return std::string(kUnknownOrigin);
    return origin.substr(first, origin.find_last_not_of('_') + 1 - first);
}

bool has_synced_from_marker(std::string_view bucket_id) {
    return contains(bucket_id, kSyncedMarker);
}

std::string_view base_bucket_id(std::string_view bucket_id) {
    // Without a marker, find gives npos and the whole id comes back. The result is a view into the
    // caller's text and must not outlive it.
    return bucket_id.substr(0, bucket_id.find(kSyncedMarker));
}

std::string synced_bucket_id(std::string_view base_id, std::string_view origin) {
    return fmt::format("{}{}{}", base_id, kSyncedMarker, origin);
}

const std::string* recorded_origin(const Bucket& bucket) {
    const json::Value* origin = bucket.data.find(kOriginKey);
    return origin ? origin->as_string() : nullptr;
}

bool shares_base_and_origin(std::string_view base_id, std::string_view sanitized_origin,
                            const Bucket& bucket) {
    const std::string* origin = recorded_origin(bucket);
    return base_bucket_id(bucket.id) == base_id && origin && sanitize_origin(*origin) == sanitized_origin;
}

}  // namespace hl::sync
