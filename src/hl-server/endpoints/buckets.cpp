// Whole buckets.
#include "hl-base/text.h"
#include "hl-platform/host_name.h"
#include "hl-server/endpoints/api_json.h"
#include "hl-server/endpoints/bucket_parameters.h"
#include "hl-server/endpoints/routes.h"

namespace hl::server {
namespace {

constexpr ApiJson<Bucket> kBucketBody{read_bucket_json, "Bucket", kBucketGuardLog};

// For watchers that cannot learn the computer's name, such as a browser extension.
constexpr std::string_view kLocalHostname = "!local";

// Goes by code points and not by bytes, because white space such as U+00A0 or U+3000 takes several
// bytes in UTF-8. Each round drops the bytes of the character just decoded.
bool has_white_space(std::string_view text) {
    while (!text.empty()) {
        const utf8::Decoded first = utf8::decode(text);
        if (is_white_space(first.code_point)) return true;
        text.remove_prefix(first.length);
    }
    return false;
}

// A watcher creates its bucket at every start, so one that exists with such a name is let through to its 304.
ApiResult<void> check_hostname(const ServerState& state, const Bucket& bucket) {
    // The datastore is asked only about a name with white space, so the usual request costs no
    // extra lookup.
    if (!has_white_space(bucket.hostname)) return {};
    const auto existing = state.datastore.get_bucket(bucket.id);
    if (existing) return {};
    // Only a missing bucket makes the name a fault of the request. Any other failure of the lookup
    // is answered as what it is, not as a bad hostname.
    if (existing.error().kind != datastore::DatastoreError::Kind::NoSuchBucket) {
        return fail(datastore_error_response(existing.error()));
    }
    return warn_and_fail(kBucketLog, 400, "Invalid hostname {}: hostname may not contain whitespace",
                         bucket.hostname);
}

ApiResult<> buckets_get(Call& call) {
    HL_TRY_ASSIGN(const BucketMap buckets, or_http_error(call.state.datastore.get_buckets()));
    return respond_json(json::to_text(buckets, serialize_bucket_map));
}

ApiResult<> bucket_get(Call& call) {
    HL_TRY_ASSIGN(const Bucket bucket, or_http_error(call.state.datastore.get_bucket(bucket_id_param(call))));
    return respond_json(json::to_text(bucket, serialize_bucket));
}

ApiResult<> bucket_new(Call& call) {
    HL_TRY_ASSIGN(Bucket bucket, kBucketBody.read(call));
    // The path decides over an id in the body, and must do so before check_hostname, which looks
    // the bucket up by this id.
    bucket.id = bucket_id_param(call);
    // Comes before "!local" is replaced, so the rule applies to the name that the client sent and
    // not to this computer's own.
    HL_TRY(check_hostname(call.state, bucket));
    if (bucket.hostname == kLocalHostname) {
        bucket.hostname = platform::host_name();
        // Replaces a device_id that the client may have sent, so that it belongs to the same
        // computer as the hostname.
        bucket.data.set("device_id", call.state.device_id);
    }
    HL_TRY(or_http_error(call.state.datastore.create_bucket(std::move(bucket))));
    // Reached only when the bucket was created: HL_TRY returns earlier on an error, including the
    // 304 for a bucket that exists, and the cache then stays. Results computed before the bucket
    // existed must not be served afterwards.
    call.state.query_result_cache.invalidate_all();
    return http::Response();
}

ApiResult<> bucket_delete(Call& call) {
    HL_TRY(or_http_error(call.state.datastore.delete_bucket(bucket_id_param(call))));
    // Otherwise a cached result could still show events of the deleted bucket.
    call.state.query_result_cache.invalidate_all();
    return http::Response();
}

}  // namespace

std::vector<Route> bucket_routes() {
    return {
        {"GET", "/", buckets_get},
        {"GET", "/<bucket_id>", bucket_get},
        {"POST", "/<bucket_id>", bucket_new, kJsonType},
        {"DELETE", "/<bucket_id>", bucket_delete},
    };
}

}  // namespace hl::server
