#include "hl-desktop/shell/context/permissions.h"

#include <fmt/core.h>

#include "hl-base/text.h"

namespace hl::desktop {
namespace {

enum class Denials { Without, With };

// "allow-open-url" and "deny-open-url" for the command "open_url".
PermissionManifest manifest_of(std::initializer_list<std::string> commands, Denials denials) {
    PermissionManifest manifest;
    for (const std::string& command : commands) {
        const std::string name = replace_all(command, "_", "-");
        manifest.permissions["allow-" + name].allowed_commands = {command};
        if (denials == Denials::With) manifest.permissions["deny-" + name].denied_commands = {command};
    }
    return manifest;
}

PermissionManifest opener_manifest() {
    PermissionManifest opener = manifest_of({"open_url", "reveal_item_in_dir"}, Denials::With);
    opener.permissions["allow-default-urls"].allowed_urls = {"mailto:*", "tel:*", "http://*", "https://*"};
    opener.default_group = {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"};
    return opener;
}

}  // namespace

ManifestMap build_manifests() {
    return {
        {std::string(kAppFamily), manifest_of({"close_update_progress", "get_autostart_enabled", "greet",
                                               "open_external", "restart_app", "set_autostart_enabled"},
                                              Denials::Without)},
        {"core:webview", manifest_of({"set_webview_zoom"}, Denials::With)},
        {std::string(kOpenerFamily), opener_manifest()},
    };
}

std::string command_key(std::string_view family, std::string_view command) {
    if (family == kAppFamily) return std::string(command);
    consume_prefix(family, "core:");
    return fmt::format("plugin:{}|{}", family, command);
}

}  // namespace hl::desktop
