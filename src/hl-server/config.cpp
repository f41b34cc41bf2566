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

// Forwards to another source, but names a value that it finds by its kind alone: messages go to standard
// error and into the log, and what stands where the API key belongs is the key, whatever its type.
class KindOnlySource final : public record::Source {
public:
    explicit KindOnlySource(record::Source& in) : in_(in) {}

    bool next(record::Token& token) override { return in_.next(token); }
    bool take_null() override { return in_.take_null(); }
    bool skip() override { return in_.skip(); }
    bool open() override { return in_.open(); }
    bool next_element() override { return in_.next_element(); }
    std::optional<std::string_view> next_key() override { return in_.next_key(); }
    bool close(record::Kind kind) override { return in_.close(kind); }
    bool reject(std::string message) override { return in_.reject(std::move(message)); }
    bool reject_container(std::string message) override { return in_.reject_container(std::move(message)); }

    // "integer `5`" and "string \"k\"" without their values.
    std::string describe(const record::Token& token) const override {
        const std::string found = in_.describe(token);
        return found.substr(0, std::min(found.find(" `"), found.find(" \"")));
    }

private:
    record::Source& in_;
};

std::string parse_failure(const program::TomlError& error) {
    // Without the line itself, which may be the one with the API key.
    return fmt::format("Failed to parse config file: TOML parse error at line {}, column {}: {}", error.line,
                       error.column, error.reason);
}

Result<HLConfig> parse_server_config(std::string_view text, const HLConfig& defaults) {
    // toml++ quotes what it could not read, which under [auth] may be a part of the key.
    if (auto tree = program::parse_toml(text); !tree) {
        return fail(parse_failure(program::hide_text_under(text, std::move(tree.error()), "auth")));
    }
    return program::from_toml(text, defaults).map_error(parse_failure);
}

}  // namespace

bool read(record::Source& in, HLAuthConfig& auth) {
    KindOnlySource kinds_only(in);
    return read_record(kinds_only, "HLAuthConfig", defaulted("api_key", auth.api_key));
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
    return parse_server_config(text, defaults);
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
