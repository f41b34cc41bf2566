#include "hl-desktop/manager/discovery.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <ranges>
#include <set>

#include "hl-base/text.h"
#include "hl-desktop/manager/front_end.h"
#include "hl-desktop/manager/shell_words.h"
#include "hl-platform/file_system.h"
#include "hl-platform/process.h"

namespace hl::desktop {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

constexpr std::string_view kModulePrefix = "hl-";

// Our other programs, which may lie among the modules.
constexpr std::array<std::string_view, 6> kNotModules{"vu-vu",     "hl-cli",    "hl-desktop",
                                                      "hl-client", "hl-server", "hl-server-standalone"};

// An empty list, rather than none, keeps a module from running with defaults that its user meant to replace.
Arguments split_arguments(const std::string& name, const std::string& text) {
    auto words = split_shell_words(text);
    if (words) return std::move(*words);
    kManagerLog.warn("Failed to parse args for module {} ({}): {}", name, text, words.error());
    return {};
}

std::map<std::string, Arguments> configured_arguments(const UserConfig& config) {
    std::map<std::string, Arguments> arguments;
    for (const auto& [name, text] : config.module_args) arguments[name] = split_arguments(name, text);
    for (const auto& [name, text] : config.autostart.modules) {
        if (text && !text->empty()) arguments[name] = split_arguments(name, *text);
    }
    return arguments;
}

// Makes "a/b/" and "a/./b" equal to "a/b". ".." stays, since it may follow a link.
fs::path comparable(const fs::path& folder) {
    fs::path plain;
    for (const fs::path& component : folder) {
        if (!component.empty() && (component != "." || plain.empty())) plain /= component;
    }
    return plain;
}

// Where there are no drives, "C:/Users" would be a folder below the working folder.
bool is_on_foreign_drive(const fs::path& folder) {
    const std::string text = platform::path_bytes(folder);
    return !folder.has_root_name() && text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':';
}

// Our own folders from the last, then the configured ones from the last, then the path. A list of many
// thousands of folders costs no more than their number says.
std::vector<fs::path> search_order(const ManagerOptions& options) {
    std::vector<fs::path> path;
    path.reserve(options.search_path.size());
    for (const fs::path& folder : options.search_path) path.push_back(comparable(folder));
    std::set<fs::path> seen(path.begin(), path.end());
    std::vector<fs::path> configured;
    for (const fs::path& entry : options.config.discovery_paths) {
        fs::path folder = comparable(entry);
        if (!is_on_foreign_drive(folder) && seen.insert(folder).second)
            configured.push_back(std::move(folder));
    }

    std::vector<fs::path> folders;
    folders.reserve(options.module_dirs.size() + configured.size() + path.size());
    for (const fs::path& own : options.module_dirs | std::views::reverse) folders.push_back(comparable(own));
    std::ranges::move(configured | std::views::reverse, std::back_inserter(folders));
    std::ranges::move(path, std::back_inserter(folders));
    return folders;
}

std::optional<std::string> module_name_of(const fs::path& entry, std::string_view file_name) {
    const std::string_view suffix = platform::executable_suffix();
    if (!file_name.ends_with(suffix) || !platform::is_program(entry)) return std::nullopt;
    std::string name = to_lower(file_name.substr(0, file_name.size() - suffix.size()));
    if (std::ranges::find(kNotModules, name) != kNotModules.end()) return std::nullopt;
    return name;
}

std::map<std::string, ModuleProgram> find_programs(const std::vector<fs::path>& folders) {
    std::map<std::string, ModuleProgram> found;
    std::set<fs::path> visited;
    // Taken from the back, so a folder's subfolders come before the next folder of the list.
    std::vector<fs::path> pending(folders.rbegin(), folders.rend());
    while (!pending.empty()) {
        const fs::path folder = std::move(pending.back());
        pending.pop_back();
        if (!visited.insert(folder).second) continue;
        for (const fs::path& entry : platform::list_folder(folder).value_or(std::vector<fs::path>())) {
            const auto file_name = platform::path_to_utf8(entry.filename());
            if (!file_name || !file_name->starts_with(kModulePrefix) || platform::is_link(entry)) continue;
            if (platform::is_folder(entry)) {
                pending.push_back(entry);
            } else if (const auto name = module_name_of(entry, *file_name)) {
                found.try_emplace(*name, entry);
            }
        }
    }
    return found;
}

}  // namespace

std::map<std::string, ModuleProgram> discover_modules(const ManagerOptions& options) {
    auto modules = find_programs(search_order(options));
    for (auto& [name, arguments] : configured_arguments(options.config)) {
        if (const auto module = modules.find(name); module != modules.end())
            module->second.args = std::move(arguments);
    }
    return modules;
}

std::vector<std::string> autostart_modules(const ManagerOptions& options, bool notify_discovered) {
    std::vector<std::string> names;
    names.reserve(options.config.autostart.modules.size());
    for (const ModuleEntry& entry : options.config.autostart.modules) names.push_back(entry.name);
    const bool notify_listed = std::erase(names, kNotifyModule) > 0;
    if (options.notify_enabled && (notify_listed || notify_discovered)) {
        names.emplace_back(kNotifyModule);
    } else if (notify_listed) {
        kManagerLog.info("Skipping hl-notify autostart: hl-notify.enabled is not true in settings");
    }
    return names;
}

}  // namespace hl::desktop
