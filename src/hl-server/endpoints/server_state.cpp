/*
 * Gathers what the routes share into one state object on the heap, and turns the configured number
 * of seconds into an optional time limit.
 */
#include "hl-server/endpoints/server_state.h"

#include "hl-server/config.h"

namespace hl::server {
namespace {

std::optional<std::chrono::seconds> time_budget(std::uint64_t seconds) {
    constexpr std::uint64_t kBeyondTheClock = std::uint64_t{1} << 32;  // 136 years
    // 4294967295 seconds are still a limit, one more means none. Zero passes through as a budget
    // of zero seconds, not as the absence of one.
    if (seconds >= kBeyondTheClock) return std::nullopt;
    return std::chrono::seconds(seconds);
}

}  // namespace

std::unique_ptr<ServerState> create_server_state(datastore::DatastoreHandle datastore,
                                                 std::optional<std::filesystem::path> webui_path,
                                                 std::string device_id, const HLConfig& config) {
    // It holds a mutex, so it can only be built in place.
    // NOLINTNEXTLINE(modernize-make-unique)
    return std::unique_ptr<ServerState>(new ServerState{
        .datastore = std::move(datastore),
        .device_id = std::move(device_id),
        .webui_path = std::move(webui_path),
        .query_timeout = time_budget(config.query_timeout_secs),
        .query_cache_enabled = config.query_cache,
    });
}

}  // namespace hl::server
