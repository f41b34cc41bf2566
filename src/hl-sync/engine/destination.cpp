/*
 * Finds the bucket that is to receive a source bucket's events, and creates one only when the
 * lookups come back empty. A push looks under the bucket's own id. A pull tries the id with the
 * origin as recorded, then the id with the sanitized origin, then a scan for an older name, so
 * that a history begun under another name is continued and not started twice. An error in a lookup
 * ends the search with nothing created.
 */
#include "hl-sync/engine/destination.h"

#include "hl-sync/engine/bucket_names.h"
#include "hl-sync/engine/engine_log.h"
#include "hl-sync/folder/paths.h"

namespace hl::sync {
namespace {

using FoundId = std::optional<std::string>;

// Empty means that the store answered that it has no such bucket. Other errors are passed on,
// since taking a failed request for an absence would send the callers on to create a bucket.
Result<FoundId> find_bucket(AccessMethod& store, std::string_view id) {
    const auto bucket = store.get_bucket(id);
    if (bucket) return bucket->id;
    if (bucket.error().kind == datastore::DatastoreError::Kind::NoSuchBucket) return std::nullopt;
    return fail("Failed to get bucket '{}': {}", id, bucket.error());
}

// Needs the whole bucket list, so it is the last resort. One match is reused; two or more are an
// error that names them, since nothing here tells which of them holds the history to continue.
Result<FoundId> find_older_named_bucket(AccessMethod& server, const Bucket& bucket, std::string_view origin) {
    const auto listed = server.get_buckets();
    if (!listed) return fail("Failed to list dest buckets for origin scan: {}", listed.error());

    std::vector<std::string> ids;
    for (const auto& [key, candidate] : *listed) {
        if (shares_base_and_origin(base_bucket_id(bucket.id), origin, candidate)) ids.push_back(candidate.id);
    }
    if (ids.empty()) return std::nullopt;
    if (ids.size() > 1) {
        return fail(
            "Cannot resolve destination for '{}': {} older-named buckets share sanitized origin '{}': {}; "
            "deduplicate manually",
            bucket.id, ids.size(), origin, quoted_list(ids));
    }
    kSyncLog.info("   ↩  Reusing older-named bucket '{}' for '{}'", ids.front(), bucket.id);
    return ids.front();
}

Result<std::string> create(AccessMethod& store, Bucket bucket) {
    bucket.hostname = sanitize_origin(bucket.hostname);
    if (const auto created = store.create_bucket(bucket); !created) {
        return fail("Failed to create bucket '{}': {}", bucket.id, created.error());
    }
    const auto stored = store.get_bucket(bucket.id);
    if (!stored) return fail("Failed to read back bucket '{}': {}", bucket.id, stored.error());
    return stored->id;
}

// A recorded origin wins over the hostname. One that is not a string is an error, since falling
// back to the hostname could file the events under another device.
Result<std::string> raw_origin(const Bucket& bucket) {
    const json::Value* recorded = bucket.data.find(kOriginKey);
    if (!recorded) return bucket.hostname;
    if (const std::string* origin = recorded->as_string()) return *origin;
    return fail("Bucket '{}' has a non-string {}: {}", bucket.id, kOriginKey, json::to_text(*recorded));
}

}  // namespace

Result<std::string> resolve_push_destination(AccessMethod& staging, const Bucket& bucket) {
    HL_TRY_ASSIGN(const FoundId found, find_bucket(staging, bucket.id));
    if (found) return *found;
    Bucket staged = bucket;
    // Without a recorded origin, `raw_origin` falls back to the hostname for whoever pulls from
    // this database, and `create` has sanitized that.
    staged.data.erase(kOriginKey);
    return create(staging, std::move(staged));
}

Result<std::string> resolve_pull_destination(AccessMethod& server, const Bucket& bucket) {
    HL_TRY_ASSIGN(const std::string origin, raw_origin(bucket));
    // Older versions put the origin into the id as it was.
    const std::string unsanitized_id = synced_bucket_id(base_bucket_id(bucket.id), origin);
    // Comes before the refusal below, so a bucket that already exists under this id is continued
    // even if its origin counts as unknown.
    HL_TRY_ASSIGN(FoundId found, find_bucket(server, unsanitized_id));
    if (found) return *found;

    const std::string sanitized = sanitize_origin(origin);
    const std::string id = synced_bucket_id(base_bucket_id(bucket.id), sanitized);
    // The hostname is checked even where a recorded origin is usable; the finished id catches a
    // recorded origin that itself sanitizes to the unknown one.
    if (sanitize_origin(bucket.hostname) == kUnknownOrigin ||
        id.ends_with(synced_bucket_id("", kUnknownOrigin))) {
        return fail(
            "Bucket '{}' hostname sanitizes to the unknown sentinel; refusing to sync it without provenance",
            bucket.id);
    }
    if (id != unsanitized_id) {
        HL_TRY_ASSIGN(found, find_bucket(server, id));
        if (found) return *found;
    }
    HL_TRY_ASSIGN(found, find_older_named_bucket(server, bucket, sanitized));
    if (found) return *found;

    Bucket imported = bucket;
    imported.id = id;
    // Recorded as it came, while the id has the sanitized form: a later `raw_origin` on this
    // bucket gives the same text again.
    imported.data.set(kOriginKey, origin);
    return create(server, std::move(imported));
}

}  // namespace hl::sync
