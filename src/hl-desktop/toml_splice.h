// Changes to the tables of a TOML text that leave the rest of it byte for byte. Each takes a node of the text
// as it is, so the text has to be parsed again before the next change. Lines are given ending in LF, and each
// takes the text's own line break.
#pragma once

#include <string>
#include <string_view>

#include "hl-program/toml.h"

namespace hl::desktop {

void replace_value(std::string& text, const program::TomlNode& old, std::string_view value);

// Adds a key, behind the others, to a table at the top level in whichever form it is written.
void insert_member(std::string& text, const program::TomlNode& table, std::string_view key,
                   std::string_view value);

// Adds the lines of a new table, after an empty one: at the very end, or behind a table that has a header.
void append_table(std::string& text, std::string_view lines);
void insert_table_after(std::string& text, const program::TomlNode& table, std::string_view lines);

// Takes out a table that has a header, with its subtables and the comment right above each.
void remove_table(std::string& text, const program::TomlNode& table);

// CR LF when the text's first line ends so, otherwise LF.
[[nodiscard]] std::string_view line_break_of(std::string_view text);

// "key = value" as a line, with the key in quotes where it needs them.
[[nodiscard]] std::string toml_line(std::string_view key, std::string_view value);

}  // namespace hl::desktop
