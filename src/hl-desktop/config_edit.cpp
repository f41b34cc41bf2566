/*
 * Edits the user's config as text: it is parsed to find the place of a value, and only that place
 * is spliced, so the rest of the file stays as the user wrote it. A saved change runs under one
 * lock from reading the file through editing to the atomic write, and the text is parsed both
 * before the edit and before the write. The edit functions work on strings alone and touch no
 * file. Positions in a parsed tree fit only the text it came from, so a second edit starts with a
 * new parse.
 */
#include "hl-desktop/config_edit.h"

#include <vector>

#include "hl-base/log.h"
#include "hl-desktop/toml_array.h"
#include "hl-desktop/toml_splice.h"
#include "hl-desktop/user_config.h"
#include "hl-platform/file_system.h"

namespace hl::desktop {
namespace {

using program::quote_toml_string;
using program::TomlError;
using program::TomlNode;
using Indices = std::vector<std::size_t>;

constexpr log::Target kLog{"hl_desktop_lib::config_edit"};

std::string config_malformed_error(const TomlError& error) {
    return log::format_escaped("Config file is malformed, not updating it: {}", log::Lines{error.text()});
}

std::string config_reparse_error(const TomlError& error) {
    return log::format_escaped("Updated config did not parse, not writing it: {}", log::Lines{error.text()});
}

Result<TomlNode> reparse(std::string_view text) {
    return program::parse_toml(text).map_error(config_reparse_error);
}

// Empty for whatever is not a string.
std::string_view string_of(const TomlNode* node) {
    const std::string* text = node ? node->scalar.as_string() : nullptr;
    return text ? std::string_view(*text) : std::string_view();
}

// An entry is either a plain string or a table with a name, and the list may mix the two.
bool entry_names_module(const TomlNode& entry, std::string_view name) {
    return string_of(entry.kind == TomlNode::Kind::Table ? entry.find("name") : &entry) == name;
}

// From the last to the first, so that removing one leaves the others where they are.
Indices matching_entry_indices(const TomlNode& modules, std::string_view name) {
    // For the list a, b, a and the name a this gives 2, 0.
    Indices matches;
    for (std::size_t i = modules.children.size(); i-- > 0;) {
        if (entry_names_module(modules.children[i], name)) matches.push_back(i);
    }
    return matches;
}

std::string_view module_entry_args(const TomlNode& modules, const Indices& matches) {
    // The matches run from last to first, so of several entries with arguments the last one in the
    // file wins.
    for (const std::size_t index : matches) {
        if (const auto args = string_of(modules.children[index].find("args")); !args.empty()) return args;
    }
    return {};
}

void add_entry(std::string& text, const TomlNode& modules, std::string_view name) {
    // A list written as [[autostart.modules]] tables has at least one, so there is a last entry to
    // insert after. An empty list can only be inline and takes the other way.
    if (modules.form != TomlNode::Form::Inline) {
        insert_table_after(text, modules.children.back(),
                           "[[autostart.modules]]\n" + toml_line("name", quote_toml_string(name)));
        return;
    }
    TomlArray array = TomlArray::read(text, modules);
    push_array_item_formatted(array, quote_toml_string(name), line_break_of(text));
    replace_value(text, modules, array.text());
}

Result<> remove_entries(std::string& text, const TomlNode& modules, const Indices& matches) {
    if (modules.form == TomlNode::Form::Inline) {
        TomlArray array = TomlArray::read(text, modules);
        for (const std::size_t index : matches) remove_array_item_formatted(array, index);
        replace_value(text, modules, array.text());
        return {};
    }
    // Removing from the end keeps the positions of the earlier tables valid, though they were
    // parsed before the first removal.
    for (const std::size_t index : matches) remove_table(text, modules.children[index]);
    if (matches.size() < modules.children.size()) return {};
    // The list is required, and an array of tables cannot be written empty.
    HL_TRY_ASSIGN(const TomlNode root, reparse(text));
    if (const TomlNode* autostart = root.find("autostart")) {
        insert_member(text, *autostart, "modules", "[]");
    } else {
        // The list's own headers were all that named the table.
        append_table(text, "[autostart]\n" + toml_line("modules", "[]"));
    }
    return {};
}

Result<> keep_module_args(std::string& text, std::string_view name, std::string_view args) {
    // The entries have been removed by now, so the caller's tree no longer fits the text.
    HL_TRY_ASSIGN(const TomlNode root, reparse(text));
    const std::string value = quote_toml_string(args);
    const TomlNode* table = root.find("module_args");
    if (!table) {
        append_table(text, "[module_args]\n" + toml_line(name, value));
    } else if (table->kind != TomlNode::Kind::Table) {
        // The error discards the whole edit, removal included, so the module's arguments are not
        // lost.
        return fail("Config file has a non-table module_args");
    } else if (const TomlNode* old = table->find(name)) {
        replace_value(text, *old, value);
    } else {
        insert_member(text, *table, name, value);
    }
    return {};
}

Result<> change_file(const std::filesystem::path& path, std::string_view name, bool enabled) {
    // Held until the new text is written. Released after the read, it would let two changes start
    // from the same text, and the later write would undo the earlier one.
    const auto lock = lock_config_for_writing();
    const auto text = platform::read_text_file(path);
    if (!text) return fail(log::format_escaped("Failed to read config file {}: {}", path, text.error()));
    HL_TRY(parse_user_config(*text).map_error(config_malformed_error));

    HL_TRY_ASSIGN(const std::string edited, edit_autostart_modules(*text, name, enabled));
    return replace_config_text(path, *text, edited);
}

}  // namespace

// The caller holds the lock for as long as it keeps the returned object. The mutex is not
// recursive, so a thread that has it must not ask again, and it does not keep other processes out.
std::unique_lock<std::mutex> lock_config_for_writing() {
    static std::mutex mutex;
    return std::unique_lock(mutex);
}

// Asking for the state that already holds gives back the same text, which replace_config_text then
// does not write.
Result<std::string> edit_autostart_modules(std::string_view text, std::string_view name, bool enabled) {
    HL_TRY_ASSIGN(const TomlNode root, program::parse_toml(text).map_error(config_malformed_error));
    const TomlNode* autostart = root.find("autostart");
    const TomlNode* modules = autostart ? autostart->find("modules") : nullptr;
    if (!modules) return fail("Config file has no [autostart] modules list");
    if (modules->kind != TomlNode::Kind::Array)
        return fail("Config file's [autostart] modules is not a list");

    std::string edited(text);
    const Indices matches = matching_entry_indices(*modules, name);
    if (enabled && matches.empty()) add_entry(edited, *modules, name);
    if (!enabled && !matches.empty()) {
        HL_TRY(remove_entries(edited, *modules, matches));
        // The arguments are read from the original tree, which the removal has not touched, so the
        // indices still fit it.
        if (const auto args = module_entry_args(*modules, matches); !args.empty()) {
            HL_TRY(keep_module_args(edited, name, args));
        }
    }
    return edited;
}

Result<std::string> edit_autostart_enabled(std::string_view text, bool enabled) {
    HL_TRY_ASSIGN(const TomlNode root, program::parse_toml(text).map_error(config_malformed_error));
    const TomlNode* autostart = root.find("autostart");
    const TomlNode* old = autostart ? autostart->find("enabled") : nullptr;
    if (!old || !old->scalar.as_bool()) return fail("Config file has no [autostart] enabled switch");
    std::string edited(text);
    replace_value(edited, *old, enabled ? "true" : "false");
    return edited;
}

Result<> replace_config_text(const std::filesystem::path& path, std::string_view original,
                             std::string_view edited) {
    // Compared first, so that a change without effect leaves the file alone. An edit that no
    // longer parses as a config is refused before the write, and the old file stays.
    if (edited == original) return {};
    HL_TRY(parse_user_config(edited).map_error(config_reparse_error));
    const auto written = platform::write_file_atomic(path, edited);
    if (!written)
        return fail(log::format_escaped("Failed to write config file {}: {}", path, written.error()));
    return {};
}

// Returns nothing to the caller: a failure is only logged, and the running program goes on with
// the file unchanged.
void save_autostart_change(const std::filesystem::path& path, std::string_view name, bool enabled) {
    if (const auto changed = change_file(path, name, enabled)) {
        kLog.info("{} {} {} autostart modules", enabled ? "Added" : "Removed", name, enabled ? "to" : "from");
    } else {
        kLog.warn("Could not save autostart change for {}: {}", name, log::Lines{changed.error()});
    }
}

}  // namespace hl::desktop
