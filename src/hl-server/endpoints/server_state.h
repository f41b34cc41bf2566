#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "hl-datastore/datastore.h"
#include "hl-server/endpoints/query_cache.h"

namespace hl::server {

struct HLConfig;

// What the routes share, from as many threads as there are connections.
struct ServerState {
    const datastore::DatastoreHandle datastore;
    const std::string device_id;
    const std::optional<std::filesystem::path> webui_path;    // searched before the embedded web files
    const std::optional<std::chrono::seconds> query_timeout;  // for a whole request
    const bool query_cache_enabled;

    // The aggregate's initialisers leave it out, and its constructor is explicit.
    QueryCache query_result_cache{};  // NOLINT(readability-redundant-member-init)

    // Held from an event write's first look at the datastore until it has told the cache, so that what it
    // found is still what it replaces. It is taken before the cache's own lock.
    std::mutex event_write_lock;
};

[[nodiscard]] std::unique_ptr<ServerState> create_server_state(
    datastore::DatastoreHandle datastore, std::optional<std::filesystem::path> webui_path,
    std::string device_id, const HLConfig& config);

}  // namespace hl::server
