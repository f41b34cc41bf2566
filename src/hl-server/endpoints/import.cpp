// Brings an export document in. Importing one twice, or an older one over a newer, changes nothing.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "hl-base/bounded_log.h"
#include "hl-base/scope_exit.h"
#include "hl-datastore/event_identity.h"
#include "hl-http/multipart.h"
#include "hl-server/endpoints/api_json.h"
#include "hl-server/endpoints/routes.h"

namespace hl::server {
namespace {

using datastore::DatastoreError;
using datastore::DatastoreHandle;
using datastore::event_identity_key;

constexpr log::Target kLog{"hl_server::endpoints::import"};
constexpr log::Target kGuardLog{"hl_server::endpoints::import::_"};
constexpr ApiJson<BucketsExport> kDocumentBody{read_buckets_export_json, "BucketsExport", kGuardLog};

// The events that a bucket holds in the span of an import.
class StoredEvents {
public:
    explicit StoredEvents(std::vector<Event> events) {
        for (Event& event : events) {
            keys_.insert(event_identity_key(event));
            if (const auto id = event.id) by_id_.emplace(*id, std::move(event));
        }
    }

    // The imported event as it is to be inserted, or none when the bucket has it already. `previewed` is what
    // the privacy rules make of it. It keeps its id only in order to replace an earlier state of itself.
    [[nodiscard]] std::optional<Event> select(Event imported, const Event& previewed) const {
        if (keys_.contains(event_identity_key(imported)) || keys_.contains(event_identity_key(previewed))) {
            return std::nullopt;
        }
        const auto same_id = imported.id ? by_id_.find(*imported.id) : by_id_.end();
        if (same_id == by_id_.end() || same_id->second.timestamp != imported.timestamp) {
            imported.id.reset();
            return imported;
        }
        const Event& stored = same_id->second;
        const bool has_grown_since = imported.duration < stored.duration &&
                                     (stored.data == previewed.data || stored.data == imported.data);
        if (has_grown_since) return std::nullopt;
        return imported;
    }

private:
    std::unordered_set<datastore::EventIdentityKey> keys_;
    std::unordered_map<std::int64_t, Event> by_id_;
};

int write_failure_status(const DatastoreError& error) {
    return error.kind == DatastoreError::Kind::InvalidEvent ? 400 : 500;
}

// Takes in both ends of every event: with a negative duration the end is the earlier one.
datastore::EventSelection span_of(const std::vector<Event>& events) {
    Timestamp start = Timestamp::max();
    Timestamp end = Timestamp::min();
    for (const Event& event : events) {
        start = std::min({start, event.timestamp, event_end_time(event)});
        end = std::max({end, event.timestamp, event_end_time(event)});
    }
    return {start, end};
}

// The bucket's own events are read and the new ones stored in one datastore request: an import that ran in
// between would otherwise find the same events missing, and each would store them.
ApiResult<void> merge_events(const DatastoreHandle& datastore, const std::string& bucket_id,
                             const std::vector<Event>& imported) {
    if (imported.empty()) return {};
    const auto choose = [&](std::vector<Event> fetched, std::vector<std::optional<Event>> previews) {
        const StoredEvents stored(std::move(fetched));
        std::vector<Event> selected;
        for (std::size_t i = 0; i < imported.size(); ++i) {
            if (!previews[i]) continue;
            if (auto event = stored.select(imported[i], *previews[i])) selected.push_back(std::move(*event));
        }
        return selected;
    };
    const auto merged = datastore.merge_events(bucket_id, imported, span_of(imported), choose);
    if (merged) return {};
    const DatastoreError& error = merged.error().error;
    if (merged.error().step == datastore::MergeFailure::Step::Read) {
        return fail(HttpErrorJson{
            500, fmt::format("Failed to fetch existing events for dedup in '{}': {}", bucket_id, error)});
    }
    return warn_and_fail(kLog, write_failure_status(error),
                         "Failed to merge events into existing bucket '{}': {}", bucket_id, error);
}

ApiResult<void> import_bucket(const DatastoreHandle& datastore, Bucket bucket) {
    const std::string bucket_id = bucket.id;
    const std::vector<Event> imported = std::exchange(bucket.events, std::nullopt).value_or(TryVec()).parsed;
    if (!imported.empty()) {
        bucket.events = TryVec{.parsed = imported};
        // The ids are those of another database.
        for (Event& event : bucket.events->parsed) event.id.reset();
    }

    const auto created = datastore.create_bucket(std::move(bucket));
    if (created) return {};
    if (created.error().kind != DatastoreError::Kind::BucketAlreadyExists) {
        return warn_and_fail(kLog, write_failure_status(created.error()), "Failed to import bucket: {}",
                             created.error());
    }
    kLog.info("Bucket '{}' already exists, merging events", log::quoted_part(bucket_id));
    return merge_events(datastore, bucket_id, imported);
}

ApiResult<> import_buckets(ServerState& state, BucketsExport document) {
    // What was imported before a failure stays.
    const ScopeExit clear_cache([&] { state.query_result_cache.invalidate_all(); });
    for (auto& [key, bucket] : document.buckets) {
        if (bucket.id.empty()) bucket.id = key;
        // No route could reach such a bucket.
        if (bucket.id.empty()) return warn_and_fail(kLog, 400, "Failed to import bucket: it has no id");
        HL_TRY(import_bucket(state.datastore, std::move(bucket)));
    }
    return http::Response();
}

tl::unexpected<HttpErrorJson> refuse_form(int status, std::string_view why) {
    log_request_failure(kGuardLog, log::Level::Warn, "Data guard `ImportForm` failed: {}.", why);
    return fail(catcher_error(status));
}

ApiResult<BucketsExport> read_import_form(Call& call) {
    const std::string body = std::move(call.body);
    const auto fields =
        http::parse_multipart_form(call.request.headers.find("Content-Type").value_or(""), body);
    if (!fields) return refuse_form(400, fields.error());

    // The dashboard uploads the file as "buckets.json".
    const auto field = std::ranges::find_if(*fields, [](const http::FormField& each) {
        return each.name.substr(0, each.name.find_first_of(".[")) == "buckets";
    });
    if (field == fields->end()) return refuse_form(422, "missing field `buckets`");
    auto document = read_buckets_export_json(field->content);
    if (!document) return refuse_form(422, document.error().text());
    return std::move(*document);
}

ApiResult<> bucket_import_json(Call& call) {
    HL_TRY_ASSIGN(BucketsExport document, kDocumentBody.read(call));
    return import_buckets(call.state, std::move(document));
}

ApiResult<> bucket_import_form(Call& call) {
    HL_TRY_ASSIGN(BucketsExport document, read_import_form(call));
    return import_buckets(call.state, std::move(document));
}

}  // namespace

std::vector<Route> import_routes() {
    return {
        {"POST", "/", bucket_import_json, kJsonType},
        {"POST", "/", bucket_import_form, "multipart/form-data"},
    };
}

}  // namespace hl::server
