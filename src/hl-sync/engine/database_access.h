#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hl-datastore/datastore.h"
#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// A database in the sync folder. The file may be replicated at any moment, so every write is committed at
// once; and it may have arrived only in part, so a read that SQLite cannot finish is an error.
class DatabaseAccess : public AccessMethod {
public:
    // `file` names the database in the failures that the user has to act on.
    explicit DatabaseAccess(datastore::DatastoreHandle store, std::filesystem::path file = {})
        : store_(std::move(store)), file_(std::move(file)) {}

    void close() { store_.close(); }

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
    Result<StoredForms> as_stored(std::string_view bucket_id, std::span<const Event> events) override;
    Result<> insert_events(std::string_view bucket_id, std::vector<Event> events) override;
    Result<> heartbeat(std::string_view bucket_id, const Event& event, double pulsetime) override;
    Result<> delete_events(std::string_view bucket_id, std::span<const std::int64_t> event_ids) override;
    [[nodiscard]] std::optional<std::string> halting_failure() const override { return halted_; }

private:
    // Runs a write and its commit, and tells a full disk, or writes lost after they were answered, from
    // another failure.
    template <class Write>
    datastore::DatastoreResponse<> committed(Write write);

    datastore::DatastoreHandle store_;
    std::filesystem::path file_;
    std::optional<std::string> halted_;
};

}  // namespace hl::sync
