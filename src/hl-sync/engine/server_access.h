/*
 * Lets the sync engine use a server reached over HTTP as either side of a copy. Bucket calls,
 * reads and counts go to the client, and its errors come back as text or datastore errors. Writes
 * split events by the sign of their length, and negative ones are first checked against what the
 * bucket holds and what the server's rules would store.
 */
#pragma once

#include "client/client.h"
#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// The local server, over HTTP. The client must outlive it.
class ServerAccess final : public AccessMethod {
public:
    explicit ServerAccess(const client::HlClient& client) : client_(client) {}

    [[nodiscard]] std::string description() const override;
    Result<BucketMap> get_buckets() override;
    datastore::DatastoreResponse<Bucket> get_bucket(std::string_view bucket_id) override;
    datastore::DatastoreResponse<> create_bucket(const Bucket& bucket) override;
    Result<std::vector<Event>> get_events(std::string_view bucket_id,
                                          const datastore::EventSelection& selection) override;
    Result<Event> get_event(std::string_view bucket_id, std::int64_t event_id) override;
    Result<std::int64_t> get_event_count(std::string_view bucket_id) override;
    Result<std::int64_t> count_events(std::string_view bucket_id, Timestamp start,
                                      std::optional<Timestamp> end) override;
    Result<> for_each_page(std::string_view bucket_id, std::optional<Timestamp> from,
                           PageVisitor visit) override;
    // Reads the rules setting anew on each call and applies it locally; a null setting means no
    // rules.
    Result<StoredForms> as_stored(std::string_view bucket_id, std::span<const Event> events) override;
    [[nodiscard]] Duration stored_duration(Duration duration) const override;
    Result<> insert_events(std::string_view bucket_id, std::vector<Event> events) override;
    Result<> heartbeat(std::string_view bucket_id, const Event& event, double pulsetime) override;
    // Sends one request per id and stops at the first failure, so earlier deletions stand.
    Result<> delete_events(std::string_view bucket_id, std::span<const std::int64_t> event_ids) override;

private:
    // Expects events of negative length alone, as `insert_events` cuts them.
    Result<> insert_negative(std::string_view bucket_id, std::span<const Event> events);

    const client::HlClient& client_;
    bool told_of_faulty_rules_ = false;  // once a pass, however many buckets it copies
};

}  // namespace hl::sync
