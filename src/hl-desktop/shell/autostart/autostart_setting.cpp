#include "hl-desktop/shell/autostart/autostart_setting.h"

#include <optional>

#include "hl-base/text.h"
#include "hl-desktop/config_edit.h"
#include "hl-platform/file_system.h"

namespace hl::desktop {
namespace {

namespace fs = std::filesystem;

// The setting's key as this line should spell it; none when the line sets something else.
std::optional<std::string_view> setting_key(std::string_view line, bool in_autostart_table) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const auto names = split(line.substr(0, equals), ".");
    if (trim(names.back()) != "enabled") return std::nullopt;
    if (in_autostart_table && names.size() == 1) return "enabled";
    if (!in_autostart_table && names.size() == 2 && trim(names[0]) == "autostart") return "autostart.enabled";
    return std::nullopt;
}

// The text with the first line replaced that looks like the setting.
std::optional<std::string> patch_line(std::string_view text, bool enabled) {
    bool in_autostart_table = false;
    for (std::string_view line : split(text, "\n")) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = trim_start(line);
        if (line.starts_with('[')) {
            in_autostart_table = line.starts_with("[autostart]");
        } else if (const auto key = setting_key(line, in_autostart_table)) {
            const auto start = static_cast<std::size_t>(line.data() - text.data());
            return std::string(text).replace(start, line.size(), fmt::format("{} = {}", *key, enabled));
        }
    }
    return std::nullopt;
}

// Lines know nothing of strings that span them, so the parser has the last word.
std::optional<std::string> checked_patch(std::string_view text, bool enabled) {
    auto patched = patch_line(text, enabled);
    if (!patched) return std::nullopt;
    const auto config = parse_user_config(*patched);
    if (!config)
        kAutostartLog.warn("Patched config did not parse ({}); rewriting it instead", config.error());
    return config && config->autostart.enabled == enabled ? patched : std::nullopt;
}

Result<std::string> changed_text(const fs::path& path, UserConfig config, bool enabled) {
    if (const auto text = platform::read_text_file(path)) {
        if (auto patched = checked_patch(*text, enabled)) return std::move(*patched);
        auto parsed = parse_user_config(*text);
        if (!parsed) {
            return fail("Config file {} is malformed and cannot be updated safely: {}", path, parsed.error());
        }
        config = std::move(*parsed);
    } else if (!text.error().is_not_found()) {
        return fail("Failed to read config file {}: {}", path, text.error());
    }
    config.autostart.enabled = enabled;
    return user_config_text(config);
}

}  // namespace

Result<> write_autostart_enabled(const fs::path& path, const UserConfig& loaded, bool enabled) {
    const auto lock = lock_config_for_writing();
    HL_TRY_ASSIGN(const std::string text, changed_text(path, loaded, enabled));
    if (const auto created = platform::create_folders(path.parent_path()); !created) {
        return fail("Failed to create config dir {}: {}", path.parent_path(), created.error());
    }
    if (const auto written = platform::write_file_atomic(path, text); !written) {
        return fail("Failed to write config file {}: {}", path, written.error());
    }
    return {};
}

}  // namespace hl::desktop
