#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hl-base/time.h"
#include "hl-program/command_line.h"
#include "hl-sync/report/sync_mode.h"

namespace hl::sync {

// None when the option was not given, which is not the same as a list without names.
using NameList = std::optional<std::vector<std::string>>;

// What shapes a pass, for `daemon` and `sync`.
struct PassOptions {
    std::optional<Timestamp> start_date;
    NameList buckets;
    std::optional<SyncMode> mode;
    std::optional<std::filesystem::path> sync_db;

    bool operator==(const PassOptions&) const = default;
};

enum class Commands { Daemon, Sync, List, Status, Dedupe };

struct Opts {
    std::string host;
    std::optional<std::uint16_t> port;
    std::optional<std::filesystem::path> config;
    std::optional<std::string> profile;
    bool testing = false;
    std::optional<std::filesystem::path> sync_dir;
    bool verbose = false;

    Commands command = Commands::Daemon;
    PassOptions pass;           // daemon, sync
    NameList pull_hosts;        // sync
    bool clean_legacy = false;  // status
    bool dry_run = false;       // status, dedupe
    NameList dedupe_buckets;    // dedupe
};

// `arguments` does not hold the program's own path.
[[nodiscard]] Result<Opts, program::EarlyExit> parse_opts(std::span<const std::string> arguments);

}  // namespace hl::sync
