/*
 * Renders a datastore error as the name of its kind, followed for most kinds by the quoted text
 * and, for a missing event, by its id.
 */
#include "hl-datastore/error.h"

#include <array>

#include "hl-base/text.h"

fmt::format_context::iterator fmt::formatter<hl::datastore::DatastoreError>::format(
    const hl::datastore::DatastoreError& error, fmt::format_context& context) const {
    using Kind = hl::datastore::DatastoreError::Kind;
    // Indexed by the value of the enum, so the names must keep the order of `Kind`. A value past
    // the end makes `at` throw.
    static constexpr std::array kNames{
        "NoSuchBucket", "BucketAlreadyExists", "NoSuchKey",    "NoSuchEvent",   "InvalidEvent",
        "MpscError",    "InternalError",       "CorruptEvent", "Uninitialized", "OldDbVersion"};
    const char* const name = kNames.at(static_cast<std::size_t>(error.kind));
    switch (error.kind) {
        case Kind::MpscError: return fmt::format_to(context.out(), "{}", name);
        case Kind::NoSuchEvent:
            return fmt::format_to(context.out(), "{}({}, {})", name, hl::quoted_text(error.text),
                                  error.event_id);
        default: return fmt::format_to(context.out(), "{}({})", name, hl::quoted_text(error.text));
    }
}
