#include "hl-desktop/shell/autostart/autostart_setting.h"

#include "hl-desktop/config_edit.h"
#include "hl-platform/file_system.h"

namespace hl::desktop {
namespace {

namespace fs = std::filesystem;

Result<> write_whole_file(const fs::path& path, UserConfig config, bool enabled) {
    if (const auto created = platform::create_folders(path.parent_path()); !created) {
        return fail(
            log::format_escaped("Failed to create config dir {}: {}", path.parent_path(), created.error()));
    }
    config.autostart.enabled = enabled;
    if (const auto written = write_config_text(config, path); !written) {
        return fail(log::format_escaped("Failed to write config file {}: {}", path, written.error()));
    }
    return {};
}

}  // namespace

Result<> write_autostart_enabled(const fs::path& path, const UserConfig& loaded, bool enabled) {
    const auto lock = lock_config_for_writing();
    const auto text = platform::read_text_file(path);
    if (!text) {
        if (text.error().is_not_found()) return write_whole_file(path, loaded, enabled);
        return fail(log::format_escaped("Failed to read config file {}: {}", path, text.error()));
    }
    // Whatever stands in its place would be taken for what the user wrote.
    if (const auto config = parse_user_config(*text); !config) {
        return fail(log::format_escaped("Config file {} is malformed and cannot be updated safely: {}", path,
                                        log::Lines{config.error().text()}));
    }
    HL_TRY_ASSIGN(const std::string edited, edit_autostart_enabled(*text, enabled));
    return replace_config_text(path, *text, edited);
}

}  // namespace hl::desktop
