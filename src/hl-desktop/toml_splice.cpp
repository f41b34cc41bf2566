#include "hl-desktop/toml_splice.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "hl-base/text.h"

namespace hl::desktop {
namespace {

using program::TomlNode;
using program::TomlSpan;
using Form = TomlNode::Form;

std::string key_text(std::string_view key) {
    const auto is_bare = [](char c) { return is_ascii_alphanumeric(c) || c == '-' || c == '_'; };
    return !key.empty() && std::ranges::all_of(key, is_bare) ? std::string(key)
                                                             : program::quote_toml_string(key);
}

std::size_t line_start(std::string_view text, std::size_t offset) {
    return text.substr(0, offset).rfind('\n') + 1;
}

std::size_t next_line_start(std::string_view text, std::size_t offset) {
    const std::size_t line_feed = text.find('\n', offset);
    return line_feed == std::string_view::npos ? text.size() : line_feed + 1;
}

// Where the last value of a table ends, leaving aside subtables with headers of their own; 0 when it has
// none.
std::size_t end_of_values(const TomlNode& table) {
    std::size_t end = 0;
    for (const TomlNode& member : table.children) {
        if (member.form == Form::Inline) end = std::max(end, member.span.end);
        if (member.form == Form::Implied) end = std::max(end, end_of_values(member));
    }
    return end;
}

std::size_t end_of_lines(std::string_view text, const TomlNode& table) {
    return next_line_start(text, std::max(table.span.end, end_of_values(table)));
}

// Back over the comment that stands right above the header, and the empty lines above that.
std::size_t start_of_lines(std::string_view text, const TomlNode& table) {
    std::size_t start = line_start(text, table.span.begin);
    const auto line_above = [&] {
        const std::size_t above = line_start(text, start - 1);
        return trim(text.substr(above, start - above));
    };
    while (start > 0 && line_above().starts_with('#')) start = line_start(text, start - 1);
    while (start > 0 && line_above().empty()) start = line_start(text, start - 1);
    return start;
}

// The lines of a table and of its subtables, which need not follow each other.
void collect_sections(std::string_view text, const TomlNode& node, std::vector<TomlSpan>& sections) {
    if (node.form == Form::Header) sections.push_back({start_of_lines(text, node), end_of_lines(text, node)});
    for (const TomlNode& child : node.children) collect_sections(text, child, sections);
}

std::vector<TomlSpan> sections_last_first(std::string_view text, const TomlNode& table) {
    std::vector<TomlSpan> sections;
    collect_sections(text, table, sections);
    std::ranges::sort(sections, std::greater(), &TomlSpan::begin);
    return sections;
}

void insert_lines(std::string& text, std::size_t offset, std::string_view lines) {
    const std::string_view line_break = line_break_of(text);
    const std::string own = replace_all(lines, "\n", line_break);
    text.insert(offset, line_start(text, offset) == offset ? own : std::string(line_break) + own);
}

}  // namespace

void replace_value(std::string& text, const TomlNode& old, std::string_view value) {
    text.replace(old.span.begin, old.span.end - old.span.begin, value);
}

void insert_member(std::string& text, const TomlNode& table, std::string_view key, std::string_view value) {
    if (table.form == Form::Implied && end_of_values(table) == 0) {
        // Only the headers of its subtables name it, and a dotted key behind one of them would land in that
        // subtable. A header of its own may follow theirs.
        append_table(text, fmt::format("[{}]\n{}", key_text(table.key), toml_line(key, value)));
    } else if (table.form != Form::Inline) {
        const std::string dotted = table.form == Form::Implied ? key_text(table.key) + '.' : "";
        insert_lines(text, end_of_lines(text, table), dotted + toml_line(key, value));
    } else if (table.children.empty()) {
        replace_value(text, table, fmt::format("{{ {} = {} }}", key_text(key), value));
    } else {
        text.insert(end_of_values(table), fmt::format(", {} = {}", key_text(key), value));
    }
}

void append_table(std::string& text, std::string_view lines) {
    insert_lines(text, text.size(), fmt::format("\n{}", lines));
}

void insert_table_after(std::string& text, const TomlNode& table, std::string_view lines) {
    insert_lines(text, sections_last_first(text, table).front().end, fmt::format("\n{}", lines));
}

void remove_table(std::string& text, const TomlNode& table) {
    for (const TomlSpan section : sections_last_first(text, table))
        text.erase(section.begin, section.end - section.begin);
}

std::string_view line_break_of(std::string_view text) {
    const std::size_t line_feed = text.find('\n');
    return line_feed != std::string_view::npos && text.substr(0, line_feed).ends_with('\r') ? "\r\n" : "\n";
}

std::string toml_line(std::string_view key, std::string_view value) {
    return fmt::format("{} = {}\n", key_text(key), value);
}

}  // namespace hl::desktop
