// The server's configuration file, one for each profile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/record.h"
#include "hl-base/result.h"
#include "hl-program/profile.h"
#include "hl-program/toml.h"

namespace hl::server {

struct HLAuthConfig {
    // An empty key switches the check off as an absent one does, but is warned about.
    std::optional<std::string> api_key;

    bool operator==(const HLAuthConfig&) const = default;
};

struct HLConfig {
    std::string address = "127.0.0.1";
    std::uint16_t port = program::kDefaultPort;
    std::vector<std::string> cors;        // further allowed origins
    std::vector<std::string> cors_regex;  // and patterns of them
    HLAuthConfig auth;
    std::map<std::string, std::string> custom_static;  // name under /pages/ to folder
    bool query_cache = true;
    std::uint64_t query_timeout_secs = 300;
    bool testing = false;  // follows the profile and is never in the file

    bool operator==(const HLConfig&) const = default;
};

[[nodiscard]] bool read(record::Source& in, HLAuthConfig& auth);
[[nodiscard]] bool read(record::Source& in, HLConfig& config);

[[nodiscard]] HLConfig default_server_config(std::string_view profile);

// Whether a member of that name may be meant for the API key, in whatever table it stands: "auth" and
// "apikey", whatever their case, "-" and "_". Its value is never shown.
[[nodiscard]] bool names_api_key(std::string_view name);

// How a program takes the API key from the file.
struct KeyReading {
    std::optional<std::string> key;  // the key taken, if any
    bool takes_auth_list = false;    // whether `auth = ["K"]` gives the key K, as for the server
};

// The members of the file that may be meant for the API key but are not read as the key, each named without
// its value, one line each; and then, where no key is in force, "No API key is in force: <without_key>".
[[nodiscard]] std::vector<std::string> api_key_warnings(const program::TomlNode& root,
                                                        const std::filesystem::path& path,
                                                        const KeyReading& reading,
                                                        std::string_view without_key);

struct LoadedServerConfig {
    HLConfig config;
    // Keys that the user may have meant for the API key but that are not read, named without their values;
    // one line each.
    std::vector<std::string> warnings;
};

// Reads the file. Where there is none, it is first written with every default commented out.
[[nodiscard]] Result<LoadedServerConfig> load_or_create_server_config(const std::filesystem::path& path,
                                                                      std::string_view profile);

// Stores the profile for the process (`set_profile`) and loads its file. A failure is a fatal stop; the
// warnings go to standard error and into the log.
[[nodiscard]] HLConfig load_server_config(std::string_view profile);

}  // namespace hl::server
