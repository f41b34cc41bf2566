#include "hl-sync/status_facts.h"

#include <algorithm>

#include "hl-base/log.h"
#include "hl-base/text.h"
#include "hl-sync/engine/bucket_names.h"
#include "hl-sync/settings/locations.h"
#include "hl-sync/settings/sync_config.h"

namespace hl::sync {
namespace {

LocalServerState ask_server(const client::HlClient& client) {
    const auto info = client.get_info();
    if (!info) return {.hostname = client.host_name()};

    LocalServerState state{.hostname = info->hostname, .device_id = info->device_id};
    for (const auto& [id, bucket] : client.get_buckets().value_or(BucketMap())) {
        const std::vector<std::string_view> pieces = split(id, kSyncedMarker);
        if (pieces.size() > 1 && !pieces[1].empty())
            state.imported_origins.insert(sanitize_origin(pieces[1]));
        if (const std::string* origin = recorded_origin(bucket)) {
            state.imported_origins.insert(sanitize_origin(*origin));
        }
        state.newest = std::max(state.newest, bucket.last_updated);
    }
    return state;
}

Result<DaemonSetting> read_daemon_setting() {
    const auto found = find_sync_config_dir();
    if (!found) return fail(log::format_escaped("{}", found.error()));
    const std::filesystem::path& folder = *found;
    HL_TRY_ASSIGN(const std::optional<SyncConfig> config, read_sync_config(folder));
    return DaemonSetting{.config_file = sync_config_file(folder),
                         .file_exists = config.has_value(),
                         .pull = config.value_or(SyncConfig()).daemon.pull};
}

}  // namespace

bool LocalServerState::has_imported(std::string_view origin) const {
    return imported_origins.contains(sanitize_origin(origin));
}

Result<StatusFacts> gather_status_facts(const client::HlClient& client,
                                        const std::filesystem::path& sync_dir) {
    StatusFacts facts{.server = ask_server(client), .daemon = read_daemon_setting()};
    HL_TRY_ASSIGN(facts.entries, classify_sync_folder(sync_dir, facts.server.device_id));
    for (const SyncFolderEntry& entry : facts.entries) {
        auto& summary = facts.summaries.emplace_back();
        if (entry.is_database) summary = list_db_buckets(entry.path);
    }
    return facts;
}

}  // namespace hl::sync
