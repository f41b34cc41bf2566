#include "hl-sync/engine/server_access.h"

#include <algorithm>
#include <set>
#include <utility>

#include "hl-base/log.h"
#include "hl-datastore/event_identity.h"
#include "hl-datastore/privacy_filter.h"
#include "hl-sync/engine/pager.h"
#include "hl-sync/engine/whole_events.h"

namespace hl::sync {
namespace {

using client::ClientError;
using datastore::DatastoreError;
using datastore::DatastoreResponse;

constexpr log::Target kLog{"hl_sync::accessmethod"};
constexpr int kNotFound = 404;

Duration over_http(Duration duration) {
    return duration_from_seconds(duration_as_seconds(duration)).value_or(duration);
}

}  // namespace

std::string ServerAccess::description() const {
    return client_.debug_text();
}

Result<BucketMap> ServerAccess::get_buckets() {
    return error_as_text(client_.get_buckets());
}

DatastoreResponse<Bucket> ServerAccess::get_bucket(std::string_view bucket_id) {
    return client_.get_bucket(bucket_id).map_error([&](const ClientError& error) {
        kLog.warn("{}", debug_text(error));
        if (error.status == kNotFound)
            return DatastoreError{DatastoreError::Kind::NoSuchBucket, std::string(bucket_id)};
        return datastore::internal_error("Unexpected error fetching bucket {}: {}", bucket_id, error);
    });
}

DatastoreResponse<> ServerAccess::create_bucket(const Bucket& bucket) {
    return client_.create_bucket(bucket).map_error(
        [](const ClientError& error) { return datastore::internal_error("{}", error); });
}

Result<std::vector<Event>> ServerAccess::get_events(std::string_view bucket_id,
                                                    const datastore::EventSelection& selection) {
    return error_as_text(client_.get_events(bucket_id, selection.start, selection.end, selection.limit));
}

Result<Event> ServerAccess::get_event(std::string_view bucket_id, std::int64_t event_id) {
    return error_as_text(client_.get_event(bucket_id, event_id));
}

Result<std::int64_t> ServerAccess::get_event_count(std::string_view bucket_id) {
    return error_as_text(client_.get_event_count(bucket_id, std::nullopt, std::nullopt));
}

Result<std::int64_t> ServerAccess::count_events(std::string_view bucket_id, Timestamp start,
                                                std::optional<Timestamp> end) {
    return error_as_text(client_.get_event_count(bucket_id, start, end));
}

Result<> ServerAccess::for_each_page(std::string_view bucket_id, std::optional<Timestamp> from,
                                     PageVisitor visit) {
    return page_oldest_first({*this, bucket_id}, from, visit);
}

Result<AccessMethod::StoredForms> ServerAccess::as_stored(std::string_view bucket_id,
                                                          std::span<const Event> events) {
    HL_TRY_ASSIGN(const json::Value setting, error_as_text(client_.get_setting("privacy_filters")));
    datastore::PrivacyRules rules;
    if (!setting.is_null()) {
        Result<datastore::PrivacyRules> read = datastore::parse_privacy_filter_rules(json::to_text(setting));
        // The server then goes on with rules that it had before, which nothing tells.
        if (!read) {
            if (!std::exchange(told_of_faulty_rules_, true)) {
                kLog.warn(
                    " ! Failed to parse privacy_filters setting, so each event is written as one of its own, "
                    "and none is rewritten that the server's rules may have changed: {}",
                    read.error());
            }
            return StoredForms();
        }
        rules = std::move(*read);
    }
    std::vector<std::optional<Event>> stored = datastore::preview_privacy_filters(rules, bucket_id, events);
    for (std::optional<Event>& event : stored) {
        if (event) event->duration = stored_duration(event->duration);
    }
    return StoredForms(std::move(stored));
}

Duration ServerAccess::stored_duration(Duration duration) const {
    // It travels as a double of seconds, once there and once back.
    return over_http(over_http(duration));
}

Result<> ServerAccess::insert_events(std::string_view bucket_id, std::vector<Event> events) {
    // In their order, what a stop leaves unwritten is newer than all that was written, as when it falls
    // between two lists.
    const auto is_negative = [](const Event& event) { return event.duration < Duration(); };
    for (auto run = events.begin(); run != events.end();) {
        const auto negative = std::find_if(run, events.end(), is_negative);
        if (negative != run)
            HL_TRY(error_as_text(client_.insert_events(bucket_id, std::span(run, negative))));
        run = std::find_if_not(negative, events.end(), is_negative);
        if (negative != run) HL_TRY(insert_negative(bucket_id, std::span(negative, run)));
    }
    return {};
}

// The server refuses an event of negative length in a list, and a heartbeat joins it to a like event that
// spans its start. An import stores it as it is, but passes over one that the bucket holds alike already,
// as given or as the server's rules store it; such a one goes as a heartbeat, which the server stores unless
// its newest event is like it and spans it. Where the rules cannot be known, any held event of its instant
// that lasts as long may be its stored form, since rules change no duration; the newest event then begins
// later, or ends no later than that one and so before the heartbeat's start, and none joins it.
Result<> ServerAccess::insert_negative(std::string_view bucket_id, std::span<const Event> events) {
    HL_TRY_ASSIGN(Bucket bucket, error_as_text(client_.get_bucket(bucket_id)));
    // Where the rules cannot be known, each event counts as kept as it is given.
    HL_TRY_ASSIGN(const StoredForms forms, as_stored(bucket_id, events));

    // Alike as the server compares them, each as it has read it.
    const auto key = [&](Event event) {
        event.duration = stored_duration(event.duration);
        return datastore::event_identity_key(event);
    };
    const auto length = [&](const Event& event) {
        return std::pair(event.timestamp, stored_duration(event.duration));
    };
    std::set<datastore::EventIdentityKey> taken;
    std::set<std::pair<Timestamp, Duration>> lengths_taken;
    WholeEvents held({*this, bucket_id});
    std::set<Timestamp> instants;
    for (const Event& event : events) instants.insert(event.timestamp);
    for (const Timestamp instant : instants) {
        HL_TRY_ASSIGN(const std::vector<Event> there, held.at(instant));
        for (const Event& event : there) {
            taken.insert(key(event));
            lengths_taken.insert(length(event));
        }
    }

    bucket.events = TryVec();
    std::vector<Event>& imported = bucket.events->parsed;
    const auto import_those_before = [&]() -> Result<> {
        if (imported.empty()) return {};
        HL_TRY(error_as_text(client_.import_bucket(bucket)));
        imported.clear();
        return {};
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::optional<Event> stored = forms ? (*forms)[i] : std::optional(events[i]);
        // The rules keep nothing of it, whichever way it goes.
        if (!stored) continue;
        const datastore::EventIdentityKey given = key(events[i]);
        const datastore::EventIdentityKey kept = key(*stored);
        const bool alike = taken.contains(given) || taken.contains(kept) ||
                           (!forms && lengths_taken.contains(length(events[i])));
        taken.insert(given);
        taken.insert(kept);
        lengths_taken.insert(length(events[i]));
        if (!alike) {
            imported.push_back(events[i]);
            continue;
        }
        HL_TRY(import_those_before());
        HL_TRY(heartbeat(bucket_id, events[i], 0.0));
    }
    return import_those_before();
}

Result<> ServerAccess::heartbeat(std::string_view bucket_id, const Event& event, double pulsetime) {
    return client_.heartbeat(bucket_id, event, pulsetime).map_error([](const ClientError& error) {
        return debug_text(error);
    });
}

Result<> ServerAccess::delete_events(std::string_view bucket_id, std::span<const std::int64_t> event_ids) {
    for (const std::int64_t id : event_ids) HL_TRY(error_as_text(client_.delete_event(bucket_id, id)));
    return {};
}

}  // namespace hl::sync
