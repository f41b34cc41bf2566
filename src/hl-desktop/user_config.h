// The desktop's config.toml. It is loaded once: later edits change the file, not the running program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/result.h"
#include "hl-platform/io_error.h"
#include "hl-program/profile.h"
#include "hl-program/toml.h"

namespace hl::desktop {

struct ModuleEntry {
    std::string name;
    // None for an entry that is just a name. Arguments that are not empty take the place of `module_args`.
    std::optional<std::string> args;

    bool operator==(const ModuleEntry&) const = default;
};

struct AutostartConfig {
    bool enabled = true;    // start at login
    bool minimized = true;  // with the window hidden
    std::vector<ModuleEntry> modules;

    bool operator==(const AutostartConfig&) const = default;
};

struct UpdatesConfig {
    bool auto_download = true;

    bool operator==(const UpdatesConfig&) const = default;
};

struct UserConfig {
    std::uint16_t port = program::kDefaultPort;
    std::vector<std::filesystem::path> discovery_paths;
    AutostartConfig autostart;
    std::map<std::string, std::string> module_args;  // module name to one string of shell words
    UpdatesConfig updates;

    bool operator==(const UserConfig&) const = default;
};

[[nodiscard]] bool read(record::Source& in, ModuleEntry& entry);
[[nodiscard]] bool read(record::Source& in, AutostartConfig& autostart);
[[nodiscard]] bool read(record::Source& in, UpdatesConfig& updates);
[[nodiscard]] bool read(record::Source& in, UserConfig& config);

[[nodiscard]] UserConfig default_user_config();

[[nodiscard]] Result<UserConfig, program::TomlError> parse_user_config(std::string_view text);

// The whole file in its fixed layout, and the atomic write of that. Comments and unknown keys are lost.
[[nodiscard]] std::string user_config_text(const UserConfig& config);
[[nodiscard]] platform::IoResult<> write_config_text(const UserConfig& config,
                                                     const std::filesystem::path& path);

struct LoadedConfig {
    UserConfig config;
    bool first_run = false;  // the file has just been created
    bool malformed =
        false;  // the defaults stand in for it; this has been logged, and window mode also tells the user
};

// Writes the defaults into a file that was found missing. When that fails, a file that is there all the same
// was written by another first start at the same time, and is read instead.
[[nodiscard]] Result<LoadedConfig> create_first_config(const std::filesystem::path& path);

// Creates a missing file with the defaults, and never changes one that exists.
[[nodiscard]] Result<LoadedConfig> load_or_create_config(const std::filesystem::path& path);

// The same for `config_path`. A failure is a fatal stop.
[[nodiscard]] LoadedConfig load_config();

}  // namespace hl::desktop
