#include "hl-desktop/user_config.h"

#include <fmt/format.h>

#include "hl-desktop/dirs.h"
#include "hl-desktop/logging.h"
#include "hl-platform/file_system.h"
#include "hl-program/fatal.h"

namespace hl::desktop {
namespace {

namespace fs = std::filesystem;
using program::quote_toml_string;

std::optional<ModuleEntry> module_entry_from(const json::Value& value) {
    if (const auto* name = value.as_string()) return ModuleEntry{*name};
    const json::Value* name = value.find("name");
    const json::Value* args = value.find("args");
    if (!name || !name->as_string() || (args && !args->as_string())) return std::nullopt;
    return ModuleEntry{*name->as_string(), args ? *args->as_string() : ""};
}

std::string discovery_paths_text(const std::vector<fs::path>& paths) {
    if (paths.empty()) return "discovery_paths = []\n\n\n";
    std::string text = "discovery_paths = [\n";
    for (const fs::path& path : paths) {
        text += fmt::format("  {},\n", quote_toml_string(platform::path_to_utf8(path).value_or("")));
    }
    return text + "]\n\n";
}

std::string module_entry_text(const ModuleEntry& entry) {
    if (!entry.args) return quote_toml_string(entry.name);
    return fmt::format("{{ name = {}, args = {} }}", quote_toml_string(entry.name),
                       quote_toml_string(*entry.args));
}

std::string autostart_text(const AutostartConfig& autostart) {
    std::string text = fmt::format("[autostart]\nenabled = {}\nminimized = {}\nmodules = [\n",
                                   autostart.enabled, autostart.minimized);
    for (const ModuleEntry& entry : autostart.modules) {
        text +=
            fmt::format("  {}{}\n", module_entry_text(entry), &entry == &autostart.modules.back() ? "" : ",");
    }
    return text + "]\n\n";
}

LoadedConfig parse_loaded(std::string_view text) {
    auto config = parse_user_config(text);
    if (config) return LoadedConfig{std::move(*config)};
    kDesktopLog.warn("Failed to parse config file: {}. Using default config.",
                     log::Lines{config.error().text()});
    return LoadedConfig{.config = default_user_config(), .malformed = true};
}

}  // namespace

Result<LoadedConfig> create_first_config(const fs::path& path) {
    if (const auto created = platform::create_folders(path.parent_path()); !created) {
        return fail("Failed to create config dir: {}", created.error());
    }
    LoadedConfig loaded{.config = default_user_config(), .first_run = true};
    const auto written = write_config_text(loaded.config, path);
    if (written) return loaded;
    // Another first start that came at the same time may have put its file in place meanwhile, and Windows
    // refuses to replace a file while another replaces it. Its first run is its own.
    if (const auto text = platform::read_text_file(path)) return parse_loaded(*text);
    return fail("Failed to write config file {}: {}", path, written.error());
}

bool read(record::Source& in, ModuleEntry& entry) {
    json::Value value;
    if (!read(in, value)) return false;
    auto found = module_entry_from(value);
    if (!found) return in.reject("data did not match any variant of untagged enum ModuleEntry");
    entry = std::move(*found);
    return true;
}

bool read(record::Source& in, AutostartConfig& autostart) {
    return read_record(in, "AutostartConfig", record::required("enabled", autostart.enabled),
                       record::required("minimized", autostart.minimized),
                       record::required("modules", autostart.modules));
}

bool read(record::Source& in, UpdatesConfig& updates) {
    return read_record(in, "UpdatesConfig", record::defaulted("auto_download", updates.auto_download));
}

bool read(record::Source& in, UserConfig& config) {
    std::vector<std::string> paths;
    const bool good = read_record(
        in, "UserConfig", record::required("port", config.port), record::required("discovery_paths", paths),
        record::required("autostart", config.autostart), record::defaulted("module_args", config.module_args),
        record::defaulted("updates", config.updates));
    for (const std::string& path : paths) config.discovery_paths.push_back(platform::path_from_utf8(path));
    return good;
}

UserConfig default_user_config() {
    return {.discovery_paths = default_discovery_paths(),
            .autostart = {.modules = {{"hl-watcher-afk"}, {"hl-watcher-window"}}}};
}

Result<UserConfig, program::TomlError> parse_user_config(std::string_view text) {
    return program::from_toml<UserConfig>(text);
}

std::string user_config_text(const UserConfig& config) {
    std::string text = fmt::format("port = {}\n{}{}[updates]\nauto_download = {}\n", config.port,
                                   discovery_paths_text(config.discovery_paths),
                                   autostart_text(config.autostart), config.updates.auto_download);
    if (!config.module_args.empty()) text += "\n[module_args]\n";
    for (const auto& [name, args] : config.module_args) {
        text += fmt::format("{} = {}\n", quote_toml_string(name), quote_toml_string(args));
    }
    return text;
}

platform::IoResult<> write_config_text(const UserConfig& config, const fs::path& path) {
    return platform::write_file_atomic(path, user_config_text(config));
}

Result<LoadedConfig> load_or_create_config(const fs::path& path) {
    const auto text = platform::read_text_file(path);
    if (!text) {
        // A file that is only out of reach for now still holds the user's settings.
        if (!text.error().is_not_found()) return fail("Failed to read config file: {}", text.error());
        return create_first_config(path);
    }
    return parse_loaded(*text);
}

LoadedConfig load_config() {
    auto loaded = load_or_create_config(config_path());
    if (!loaded) program::fatal_error(loaded.error());
    return std::move(*loaded);
}

}  // namespace hl::desktop
