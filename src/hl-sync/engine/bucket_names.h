// A bucket from another device is stored as "<its id>-synced-from-<origin>", with the origin as it was given
// kept in its data.
#pragma once

#include <string>
#include <string_view>

#include "hl-models/bucket.h"

namespace hl::sync {

inline constexpr std::string_view kSyncedMarker = "-synced-from-";
inline constexpr std::string_view kOriginKey = "$hl.sync.origin";
inline constexpr std::string_view kUnknownOrigin = "unknown";

// Lower-case ASCII letters, digits, "-" and "_": "My Laptop" is "my_laptop". "unknown" when nothing is left.
[[nodiscard]] std::string sanitize_origin(std::string_view text);

[[nodiscard]] bool has_synced_from_marker(std::string_view bucket_id);

// What stands before the first marker.
[[nodiscard]] std::string_view base_bucket_id(std::string_view bucket_id);

[[nodiscard]] std::string synced_bucket_id(std::string_view base_id, std::string_view origin);

// The origin in the bucket's data; null unless it is there as a string.
[[nodiscard]] const std::string* recorded_origin(const Bucket& bucket);

// Recognises an imported bucket whatever an older version made of the origin in its id.
[[nodiscard]] bool shares_base_and_origin(std::string_view base_id, std::string_view sanitized_origin,
                                          const Bucket& bucket);

}  // namespace hl::sync
