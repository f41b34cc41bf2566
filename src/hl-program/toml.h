// Reads TOML: into a record (see hl-base/record.h), or into a tree that knows where each value stands in the
// text.
#pragma once

#include <fmt/core.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/function_ref.h"
#include "hl-base/json.h"
#include "hl-base/record.h"
#include "hl-base/result.h"

namespace hl::program {

// Byte offsets into the parsed text; `end` is one past the last byte.
struct TomlSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct TomlNode {
    enum class Kind { Scalar, DateTime, Array, Table };
    enum class Form {
        Inline,   // a value after "=" or inside one; the span covers it with its quotes or brackets
        Header,   // a [table] or one [[element]]; the span covers the header alone
        Implied,  // the root, an array of tables, or a table that only a longer key names; the span is its
                  // key's
    };

    Kind kind = Kind::Table;
    Form form = Form::Implied;
    TomlSpan span;
    std::string key;  // of a table's member; the last component of a dotted key
    TomlSpan key_span;
    json::Value scalar;              // a boolean, integer, float or string; null for the other kinds
    std::vector<TomlNode> children;  // elements or members, in the order of the text

    // The member of a table; null when there is none or this is no table.
    [[nodiscard]] const TomlNode* find(std::string_view name) const;
};

struct TomlError {
    std::string reason;
    std::size_t line = 1;    // from 1
    std::size_t column = 1;  // from 1, in characters
    std::string line_text;
    std::size_t width = 1;   // characters of the offending text on that line
    std::size_t offset = 0;  // in bytes, of the place that line and column name

    // Blames a place in `text`.
    [[nodiscard]] static TomlError at(std::string_view text, TomlSpan span, std::string reason);

    // Five lines, without a final line feed, whose quotes of the file are escaped (see hl-base/log.h), so
    // that they may be shown as `log::Lines`:
    //
    //     TOML parse error at line 1, column 8
    //       |
    //     1 | port = 70000
    //       |        ^^^^^
    //     invalid value: integer `70000`, expected u16
    [[nodiscard]] std::string text() const;

    // One line that names the file and leaves out the text of the line, which may hold a secret:
    //
    //     TOML parse error at line 1, column 8 of /home/me/config.toml: invalid value: integer `70000`, …
    [[nodiscard]] std::string summary_in(const std::filesystem::path& file) const;
};

// The root table.
[[nodiscard]] Result<TomlNode, TomlError> parse_toml(std::string_view text);

// For a syntax error of `parse_toml` inside a statement that one of whose keys, at any depth, `holds_secrets`
// (the table of a key, or the key itself), an error that shows nothing of what stands there: it blames the
// start of the statement's value, for a reason that names the keys up to that one and none of the characters
// or their kind. Other errors come back as they are.
[[nodiscard]] TomlError hide_text_under(std::string_view text, TomlError error,
                                        FunctionRef<bool(std::string_view key)> holds_secrets);

// Offers the root table to `read_root`. A date-time reads as an empty table, and the elements that a record
// in array form has no use for are dropped.
[[nodiscard]] Result<void, TomlError> read_toml(std::string_view text,
                                                FunctionRef<bool(record::Source&)> read_root);

// Members that the text leaves out keep their values from `defaults`.
template <class T>
[[nodiscard]] Result<T, TomlError> from_toml(std::string_view text, T defaults = T()) {
    HL_TRY(read_toml(text, [&](record::Source& in) { return read(in, defaults); }));
    return defaults;
}

// The inside of a basic string, and the whole string with its double quotes.
[[nodiscard]] std::string escape_toml_string(std::string_view text);
[[nodiscard]] std::string quote_toml_string(std::string_view text);

// A dotted key as a file would write it: each part bare where it can be, else quoted.
[[nodiscard]] std::string toml_key_text(std::span<const std::string> keys);

}  // namespace hl::program

template <>
struct fmt::formatter<hl::program::TomlError> : fmt::formatter<fmt::string_view> {
    auto format(const hl::program::TomlError& error, fmt::format_context& context) const {
        return fmt::formatter<fmt::string_view>::format(error.text(), context);
    }
};
