/*
 * Provides the built-ins that read the datastore: the events of one bucket, the ids of all
 * buckets, and the first id that fits a prefix. Each checks the number of its arguments, then
 * converts them, and only then asks the datastore, so a wrong call fails without a read. Datastore
 * errors come back as query failures.
 */
#include "hl-query/functions.h"

#include <array>
#include <optional>

#include "hl-datastore/datastore.h"
#include "hl-query/params.h"
#include "hl-query/period_memory.h"

namespace hl::query {
namespace {

QueryResult<BucketMap> get_buckets(const Call& call) {
    auto buckets = call.datastore.get_buckets();
    if (buckets) return std::move(*buckets);
    return failure(FailureKind::BucketQueryError, "Failed to query bucket names: {}", buckets.error());
}

QueryResult<QueryValue> query_bucket(Call& call) {
    HL_TRY(expect_arguments(call, 1));
    HL_TRY_ASSIGN(const std::string bucket_id, param_to_string(call.arguments[0]));
    HL_TRY_ASSIGN(const TimeInterval interval, get_timeinterval(call.variables));
    // Noted before the datastore is asked, so the interval is listed even when the read fails.
    call.reads.push_back(interval);

    EventDataPool* const pool = call.memory != nullptr ? &call.memory->data_pool() : nullptr;
    auto events = call.datastore.get_events(bucket_id, {.start = interval.start, .end = interval.end},
                                            datastore::EventReadMode::Clipped, pool);
    if (events) return QueryValue(std::move(*events));
    // A bucket that does not exist has a failure kind of its own; other errors share
    // BucketQueryError.
    if (events.error().kind == datastore::DatastoreError::Kind::NoSuchBucket) {
        return failure(FailureKind::BucketNotFound, "Failed to find bucket '{}'", bucket_id);
    }
    return failure(FailureKind::BucketQueryError, "Failed to query bucket: {}", events.error());
}

QueryResult<QueryValue> query_bucket_names(Call& call) {
    HL_TRY(expect_arguments(call, 0));
    HL_TRY_ASSIGN(const BucketMap buckets, get_buckets(call));
    List names;
    for (const auto& [id, bucket] : buckets) names.push_back(QueryValue(id));
    return QueryValue(std::move(names));
}

QueryResult<QueryValue> find_bucket(Call& call) {
    // Two arguments, of which the last one may be left out.
    HL_TRY(expect_arguments(call, 2, 1));
    HL_TRY_ASSIGN(const std::string prefix, param_to_string(call.arguments[0]));
    // Unset means any host. An empty string is a filter like any other and matches just an empty
    // hostname.
    std::optional<std::string> hostname;
    if (call.arguments.size() > 1) {
        HL_TRY_ASSIGN(hostname, param_to_string(call.arguments[1]));
    }
    HL_TRY_ASSIGN(const BucketMap buckets, get_buckets(call));

    // The ids are in order, so one that equals the prefix is met before all that only begin with it.
    for (const auto& [id, bucket] : buckets) {
        if (id.starts_with(prefix) && (!hostname || bucket.hostname == *hostname)) return QueryValue(id);
    }
    return failure(FailureKind::BucketNotFound, "Failed to find bucket matching filter '{}'{}", prefix,
                   hostname ? fmt::format(" and hostname '{}'", *hostname) : "");
}

// `register_builtins` stores pointers to these entries, so the array must live as long as the
// program.
constexpr auto kFunctions = std::to_array<Function>({
    {"query_bucket", query_bucket},
    {"query_bucket_names", query_bucket_names},
    {"find_bucket", find_bucket},
});

}  // namespace

std::span<const Function> bucket_functions() {
    return kFunctions;
}

}  // namespace hl::query
