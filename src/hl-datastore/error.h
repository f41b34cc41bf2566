#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <string>
#include <utility>

#include "hl-base/result.h"

namespace hl::datastore {

// Formats in its diagnostic form: `NoSuchBucket("a")`, `NoSuchEvent("a", 5)`, `MpscError`.
struct DatastoreError {
    enum class Kind {
        NoSuchBucket,
        BucketAlreadyExists,
        NoSuchKey,
        NoSuchEvent,
        InvalidEvent,  // it lies outside the years that can be stored
        MpscError,
        InternalError,  // SQLite, the disk or the worker failed
        CorruptEvent,
        Uninitialized,
        OldDbVersion,
    };

    Kind kind = Kind::InternalError;
    std::string text;           // the bucket id or the key for the first four kinds, else the message
    std::int64_t event_id = 0;  // of `NoSuchEvent`

    bool operator==(const DatastoreError&) const = default;
};

template <class T = void>
using DatastoreResponse = Result<T, DatastoreError>;

template <class... Args>
[[nodiscard]] DatastoreError internal_error(fmt::format_string<Args...> format, Args&&... args) {
    return {DatastoreError::Kind::InternalError, fmt::format(format, std::forward<Args>(args)...)};
}

// For `map_error`: turns any cause into the `InternalError` "Failed to <what>: <cause>".
[[nodiscard]] inline auto failed_to(std::string_view what) {
    return [what](const auto& cause) { return internal_error("Failed to {}: {}", what, cause); };
}

}  // namespace hl::datastore

template <>
struct fmt::formatter<hl::datastore::DatastoreError> : fmt::formatter<fmt::string_view> {
    fmt::format_context::iterator format(const hl::datastore::DatastoreError& error,
                                         fmt::format_context& context) const;
};
