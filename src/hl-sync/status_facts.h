// What `status` finds out, before it is put into words.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/client.h"
#include "hl-sync/folder/classification.h"
#include "hl-sync/folder/db_summary.h"

namespace hl::sync {

struct LocalServerState {
    std::string hostname;                    // this computer's when the server does not answer
    std::optional<std::string> device_id;    // none when it does not
    std::set<std::string> imported_origins;  // sanitized
    std::optional<Timestamp> newest;

    [[nodiscard]] bool has_imported(std::string_view origin) const;
};

struct DaemonSetting {
    std::filesystem::path config_file;
    bool file_exists = false;
    bool pull = false;
};

struct StatusFacts {
    LocalServerState server;
    Result<DaemonSetting> daemon;  // an error of the program's own text, to be shown as `log::Lines`
    std::vector<SyncFolderEntry> entries;
    std::vector<std::optional<Result<DbSummary>>>
        summaries;  // one for each entry; none unless it is a database
};

// Changes and creates nothing. The only failure is a sync folder that cannot be listed.
[[nodiscard]] Result<StatusFacts> gather_status_facts(const client::HlClient& client,
                                                      const std::filesystem::path& sync_dir);

}  // namespace hl::sync
