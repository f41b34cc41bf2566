// The vocabulary in which commands are granted to pages. A manifest grants nothing by itself.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl::desktop {

struct CommandPermission {
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::vector<std::string> allowed_urls;  // glob patterns, for the family's commands that open an address
};

// The permissions of one family of commands, by identifier.
struct PermissionManifest {
    std::map<std::string, CommandPermission, std::less<>> permissions;
    std::vector<std::string> default_group;  // the permissions that the identifier "default" stands for
};

// By family key.
using ManifestMap = std::map<std::string, PermissionManifest, std::less<>>;

inline constexpr std::string_view kAppFamily = "__app-acl__";
inline constexpr std::string_view kOpenerFamily = "opener";

// The program's own commands, page zoom and the opener.
[[nodiscard]] ManifestMap build_manifests();

// What a page calls the command by: "greet", "plugin:opener|open_url", "plugin:webview|set_webview_zoom".
[[nodiscard]] std::string command_key(std::string_view family, std::string_view command);

}  // namespace hl::desktop
