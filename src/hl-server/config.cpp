#include "hl-server/config.h"

#include "hl-base/log.h"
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

// A key written without quotes is a secret all the same, and the message goes into the log: it names the kind
// of the value, which `describe` gives before the value itself.
bool read_api_key(record::Source& in, std::optional<std::string>& key) {
    record::Token token;
    if (!in.next(token)) return false;
    if (token.kind != record::Kind::String) {
        const std::string found = in.describe(token);
        return in.reject(
            fmt::format("invalid type: {}, expected a string", found.substr(0, found.find(" `"))));
    }
    key = std::string(token.text);
    return true;
}

}  // namespace

bool read(record::Source& in, HLAuthConfig& auth) {
    return read_record(in, "HLAuthConfig",
                       defaulted("api_key", [&] { return read_api_key(in, auth.api_key); }));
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

Result<HLConfig> load_or_create_server_config(const fs::path& path, std::string_view profile) {
    const HLConfig defaults = default_server_config(profile);
    HL_TRY(platform::create_folders(path.parent_path()).map_error(because("Unable to create config dir")));
    if (!platform::is_file(path)) HL_TRY(write_default_file(path, defaults));

    kLog.debug("Reading config at {}", path);
    HL_TRY_ASSIGN(auto file, platform::File::open(path, platform::OpenMode::Read)
                                 .map_error(because("Failed to open config file for reading")));
    HL_TRY_ASSIGN(const auto text,
                  platform::read_text_to_end(file).map_error(because("Failed to read config as a string")));
    // Without the line itself, which may be the one with the API key: the message goes into the log.
    return program::from_toml(text, defaults).map_error([](const program::TomlError& error) {
        return fmt::format("Failed to parse config file: TOML parse error at line {}, column {}: {}",
                           error.line, error.column, error.reason);
    });
}

HLConfig load_server_config(std::string_view profile) {
    set_profile(profile);
    const auto folder = server_data_dir();
    if (!folder) program::fatal_stop("Unable to get the server's data dir");
    auto config = load_or_create_server_config(*folder / server_config_file_name(profile), profile);
    if (!config) program::fatal_stop(config.error());
    return std::move(*config);
}

}  // namespace hl::server
