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

// Whole or not at all: a file cut short by a full disk would be read at every later start, and never
// written again.
Result<> write_default_file(const fs::path& path, const HLConfig& defaults) {
    kLog.debug("Writing default commented out config at {}", path);
    return platform::write_file_atomic(path, commented_defaults(defaults))
        .map_error(because(fmt::format("Unable to create config file {}", path)));
}

constexpr std::string_view kServerWithoutKey = "the server answers clients without one";

// The members that concern the API key under `table` (at `keys` from the root) but are not read as the key.
void find_unread_keys(const program::TomlNode& table, std::vector<std::string>& keys, bool takes_auth_list,
                      std::vector<std::string>& unread) {
    for (const program::TomlNode& member : table.children) {
        keys.push_back(member.key);
        const ScopeExit leave([&] { keys.pop_back(); });
        if (keys.size() == 1 && member.key == "auth") {
            using Kind = program::TomlNode::Kind;
            if (member.kind == Kind::Table) {
                for (const program::TomlNode& entry : member.children) {
                    // Of any other type it stops the server, and a copy would send no key.
                    if (entry.key != "api_key" || !entry.scalar.as_string()) {
                        unread.push_back("auth." + program::toml_key_text(std::span(&entry.key, 1)));
                    }
                }
            } else if (!takes_auth_list || member.kind != Kind::Array) {
                unread.emplace_back("auth");
            }
        } else if (names_api_key(member.key)) {
            unread.push_back(program::toml_key_text(keys));
        } else if (member.kind == program::TomlNode::Kind::Array) {
            for (const program::TomlNode& element : member.children) {
                find_unread_keys(element, keys, takes_auth_list, unread);
            }
        } else {
            find_unread_keys(member, keys, takes_auth_list, unread);
        }
    }
}

Result<LoadedServerConfig> parse_server_config(std::string_view text, const fs::path& path,
                                               const HLConfig& defaults) {
    // Without the line itself, which may be the one with the API key.
    const auto failure = [&](const program::TomlError& error) {
        return fmt::format("Failed to parse config file: {}", error.summary_in(path));
    };
    const auto is_key_name = [](std::string_view key) { return names_api_key(key); };
    auto tree = program::parse_toml(text);
    // toml++ quotes what it could not read, which where a key may stand may be a part of it.
    if (!tree) return fail(failure(program::hide_text_under(text, std::move(tree.error()), is_key_name)));
    HL_TRY_ASSIGN(HLConfig config, program::from_toml(text, defaults).map_error(failure));
    std::vector<std::string> warnings = api_key_warnings(
        *tree, path, {.key = config.auth.api_key, .takes_auth_list = true}, kServerWithoutKey);
    return LoadedServerConfig{std::move(config), std::move(warnings)};
}

}  // namespace

bool read(record::Source& in, HLAuthConfig& auth) {
    // What stands where the API key belongs is the key, whatever its type.
    const bool earlier = std::exchange(in.conceals_values, true);
    const ScopeExit restore([&] { in.conceals_values = earlier; });
    return read_record(in, "HLAuthConfig", defaulted("api_key", auth.api_key));
}

bool names_api_key(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (c != '_' && c != '-') folded += ascii_lower(c);
    }
    return folded == "auth" || folded == "apikey";
}

std::vector<std::string> api_key_warnings(const program::TomlNode& root, const fs::path& path,
                                          const KeyReading& reading, std::string_view without_key) {
    std::vector<std::string> unread;
    std::vector<std::string> keys;
    find_unread_keys(root, keys, reading.takes_auth_list, unread);
    const program::TomlNode* auth = root.find("auth");
    const bool empty_list = auth && auth->kind == program::TomlNode::Kind::Array && auth->children.empty();
    if (empty_list) std::erase(unread, "auth");

    std::vector<std::string> warnings;
    warnings.reserve(unread.size() + 2);
    for (const std::string& key : unread) {
        // Where the key belongs, only its type can be wrong; the server refuses such a file before this.
        warnings.push_back(key == "auth.api_key"
                               ? fmt::format("The API key `{}` in {} is not read: it is not text", key, path)
                               : fmt::format("The key `{}` in {} is not read: the API key goes in `api_key` "
                                             "under [auth]",
                                             key, path));
    }
    if (empty_list) warnings.push_back(fmt::format("The empty list `auth` in {} holds no API key", path));
    // An empty key switches the check off too.
    if (!warnings.empty() && reading.key.value_or("").empty()) {
        warnings.push_back(fmt::format("No API key is in force: {}", without_key));
    }
    return warnings;
}

bool read(record::Source& in, HLConfig& config) {
    // A member named as a key is no page, and its value, which may be the key, is not shown in a complaint
    // about its type or its folder.
    const auto read_pages = [&] {
        config.custom_static.clear();
        return record::read_members(in, [&](std::string_view name) {
            return names_api_key(name) ? in.skip() : read(in, config.custom_static[std::string(name)]);
        });
    };
    return read_record(in, "HLConfig", defaulted("address", config.address), defaulted("port", config.port),
                       defaulted("cors", config.cors), defaulted("cors_regex", config.cors_regex),
                       defaulted("auth", config.auth), defaulted("custom_static", read_pages),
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
    if (!platform::is_file(path)) {
        // Another first start may have put its whole file in place meanwhile, and Windows refuses to replace
        // a file while another replaces it.
        if (auto written = write_default_file(path, defaults); !written && !platform::is_file(path)) {
            return fail(std::move(written.error()));
        }
    }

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
    if (!loaded) program::fatal_error(loaded.error());
    // Started by hand, the user reads standard error; started at login, only the log.
    for (const std::string& warning : loaded->warnings) {
        kLog.warn("{}", warning);
        platform::print_error_line("Warning: {}", warning);
    }
    return std::move(loaded->config);
}

}  // namespace hl::server
