// The edit of the autostart list in the user's configuration, which must never leave a file that no longer
// reads, nor one that says otherwise than asked. The first byte picks the change, the rest is the file.
#include <algorithm>
#include <array>
#include <ranges>

#include "check.h"
#include "hl-desktop/config_edit.h"
#include "hl-desktop/user_config.h"
#include "hl-program/toml.h"

namespace {

using hl::fuzz::check;
using hl::program::TomlNode;

// Whether the autostart list names the module, as a string or as a table's "name".
bool lists_module(const TomlNode& root, std::string_view name) {
    const TomlNode* autostart = root.find("autostart");
    const TomlNode* modules = autostart ? autostart->find("modules") : nullptr;
    if (!modules) return false;
    for (const TomlNode& entry : modules->children) {
        const TomlNode* named = entry.kind == TomlNode::Kind::Table ? entry.find("name") : &entry;
        const std::string* text = named ? named->scalar.as_string() : nullptr;
        if (text && *text == name) return true;
    }
    return false;
}

// The configuration that the edit should give: the entries of the module taken off the list, with the
// arguments of the last of them that has any kept, or one entry added.
hl::desktop::UserConfig expected_config(hl::desktop::UserConfig config, std::string_view name, bool enabled) {
    auto& modules = config.autostart.modules;
    const auto named = [&](const hl::desktop::ModuleEntry& entry) { return entry.name == name; };
    if (enabled) {
        if (std::ranges::none_of(modules, named)) modules.push_back({.name = std::string(name)});
        return config;
    }
    for (const auto& entry : std::ranges::reverse_view(modules)) {
        if (named(entry) && entry.args && !entry.args->empty()) {
            config.module_args[std::string(name)] = *entry.args;
            break;
        }
    }
    std::erase_if(modules, named);
    return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::array<std::string_view, 4> kNames{"x", "hl-watcher-window", "a b", "é\"'"};
    const bool enabled = (data[0] & 1) != 0;
    const std::string_view name = kNames[(data[0] >> 1) % kNames.size()];
    const std::string_view text = hl::fuzz::as_text(data + 1, size - 1);
    const auto edited = hl::desktop::edit_autostart_modules(text, name, enabled);
    if (!edited) return 0;
    const auto root = hl::program::parse_toml(*edited);
    check(root.has_value(), "an edited file reads");
    check(root && lists_module(*root, name) == enabled, "an edited file lists the module as asked");
    const auto again = hl::desktop::edit_autostart_modules(*edited, name, enabled);
    check(again && *again == *edited, "a second edit changes nothing");
    if (const auto before = hl::desktop::parse_user_config(text)) {
        const auto after = hl::desktop::parse_user_config(*edited);
        check(after.has_value(), "an edited configuration reads");
        check(after && *after == expected_config(*before, name, enabled),
              "an edit changes only the module's entries");
    }
    return 0;
}
