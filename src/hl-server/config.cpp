#include "hl-server/config.h"

#include <algorithm>
#include <utility>

#include "hl-base/log.h"
#include "hl-base/scope_exit.h"
#include "hl-base/text.h"
#include "hl-platform/console.h"
#include "hl-platform/file_system.h"
#include "hl-program/fatal.h"
#include "hl-program/toml.h"
#include "hl-server/dirs.h"
#include "hl-server/profile.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;
using record::defaulted;

constexpr log::Target kLog{"hl_server::config"};

auto because(std::string_view what) {
    return [what](const auto& cause) { return fmt::format("{}: {}", what, cause); };
}

// Commented out, so that a later version's defaults reach everybody who has not chosen otherwise.
std::string commented_defaults(const HLConfig& defaults) {
    return fmt::format(R"(### DEFAULT SETTINGS ###
#address = {}
#port = {}
#cors = []
#cors_regex = []
#query_cache = {}
#query_timeout_secs = {}
#
#[auth]
#
#[custom_static]
)",
                       program::quote_toml_string(defaults.address), defaults.port, defaults.query_cache,
                       defaults.query_timeout_secs);
}

Result<> write_default_file(const fs::path& path, const HLConfig& defaults) {
    kLog.debug("Writing default commented out config at {}", path);
    HL_TRY_ASSIGN(auto file, platform::File::open(path, platform::OpenMode::Create)
                                 .map_error(because("Unable to create config file")));
    HL_TRY(file.write_all(commented_defaults(defaults)).map_error(because("Failed to write config to file")));
    return file.sync().map_error(because("Unable to sync config file"));
}

std::string parse_failure(const program::TomlError& error) {
    // Without the line itself, which may be the one with the API key.
    return fmt::format("Failed to parse config file: TOML parse error at line {}, column {}: {}", error.line,
                       error.column, error.reason);
}

// As the file would write it.
std::string key_text(std::string_view name) {
    const bool bare = !name.empty() && std::ranges::all_of(name, [](char c) {
        return is_ascii_alphanumeric(c) || c == '_' || c == '-';
    });
    return bare ? std::string(name) : program::quote_toml_string(name);
}

// "Auth", "API-key" and the like, which a user may take for the key's place.
bool looks_like_key_place(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (c != '_' && c != '-') folded += ascii_lower(c);
    }
    return folded == "auth" || folded == "apikey";
}

// What concerns the API key in the file but is not read, by key name only: the value may be the key. Each
// warning is one line.
std::vector<std::string> unread_key_warnings(const program::TomlNode& root, const fs::path& path,
                                             const HLConfig& config) {
    std::vector<std::string> unread;
    for (const program::TomlNode& member : root.children) {
        if (member.key != "auth" && looks_like_key_place(member.key)) unread.push_back(key_text(member.key));
    }
    const program::TomlNode* auth = root.find("auth");
    if (auth && auth->kind == program::TomlNode::Kind::Table) {
        for (const program::TomlNode& member : auth->children) {
            if (member.key != "api_key") unread.push_back("auth." + key_text(member.key));
        }
    }
    const bool empty_list = auth && auth->kind == program::TomlNode::Kind::Array && auth->children.empty();
    std::vector<std::string> warnings;
    warnings.reserve(unread.size() + 2);
    for (const std::string& key : unread) {
        warnings.push_back(fmt::format(
            "The key `{}` in {} is not read: the API key goes in `api_key` under [auth]", key, path));
    }
    if (empty_list) warnings.push_back(fmt::format("The empty list `auth` in {} holds no API key", path));
    // An empty key switches the check off too.
    if (!warnings.empty() && config.auth.api_key.value_or("").empty()) {
        warnings.emplace_back("No API key is in force: the server answers clients without one");
    }
    return warnings;
}

Result<LoadedServerConfig> parse_server_config(std::string_view text, const fs::path& path,
                                               const HLConfig& defaults) {
    auto tree = program::parse_toml(text);
    // toml++ quotes what it could not read, which under [auth] may be a part of the key.
    if (!tree) return fail(parse_failure(program::hide_text_under(text, std::move(tree.error()), "auth")));
    HL_TRY_ASSIGN(HLConfig config, program::from_toml(text, defaults).map_error(parse_failure));
    std::vector<std::string> warnings = unread_key_warnings(*tree, path, config);
    return LoadedServerConfig{std::move(config), std::move(warnings)};
}

}  // namespace

bool read(record::Source& in, HLAuthConfig& auth) {
    // What stands where the API key belongs is the key, whatever its type.
    const bool earlier = std::exchange(in.conceals_values, true);
    const ScopeExit restore([&] { in.conceals_values = earlier; });
    return read_record(in, "HLAuthConfig", defaulted("api_key", auth.api_key));
}

bool read(record::Source& in, HLConfig& config) {
    return read_record(in, "HLConfig", defaulted("address", config.address), defaulted("port", config.port),
                       defaulted("cors", config.cors), defaulted("cors_regex", config.cors_regex),
                       defaulted("auth", config.auth), defaulted("custom_static", config.custom_static),
                       defaulted("query_cache", config.query_cache),
                       defaulted("query_timeout_secs", config.query_timeout_secs));
}

HLConfig default_server_config(std::string_view profile) {
    const bool testing = profile == program::kTestingProfile;
    return {.port = program::default_port(testing), .testing = testing};
}

Result<LoadedServerConfig> load_or_create_server_config(const fs::path& path, std::string_view profile) {
    const HLConfig defaults = default_server_config(profile);
    HL_TRY(platform::create_folders(path.parent_path()).map_error(because("Unable to create config dir")));
    if (!platform::is_file(path)) HL_TRY(write_default_file(path, defaults));

    kLog.debug("Reading config at {}", path);
    HL_TRY_ASSIGN(auto file, platform::File::open(path, platform::OpenMode::Read)
                                 .map_error(because("Failed to open config file for reading")));
    HL_TRY_ASSIGN(const auto text,
                  platform::read_text_to_end(file).map_error(because("Failed to read config as a string")));
    return parse_server_config(text, path, defaults);
}

HLConfig load_server_config(std::string_view profile) {
    set_profile(profile);
    const auto folder = server_data_dir();
    if (!folder) program::fatal_stop("Unable to get the server's data dir");
    auto loaded = load_or_create_server_config(*folder / server_config_file_name(profile), profile);
    if (!loaded) program::fatal_stop(loaded.error());
    // Started by hand, the user reads standard error; started at login, only the log.
    for (const std::string& warning : loaded->warnings) {
        kLog.warn("{}", warning);
        platform::print_error_line("Warning: {}", warning);
    }
    return std::move(loaded->config);
}

}  // namespace hl::server
