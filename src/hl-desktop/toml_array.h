// An array value of a TOML text, with all that stands between its items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hl-program/toml.h"

namespace hl::desktop {

// Prefix, suffix and closing text hold white space and comments.
struct TomlArray {
    struct Item {
        std::string prefix;
        std::string value;
        std::string suffix;  // up to the comma or the bracket
    };

    std::vector<Item> items;
    bool trailing_comma = false;
    std::string closing;  // after the trailing comma, or all that an empty array holds

    // `array` is a node of the parsed `text`.
    [[nodiscard]] static TomlArray read(std::string_view text, const program::TomlNode& array);
    [[nodiscard]] std::string text() const;
};

// On the same line, or on a line of its own with the same indentation, as the last item stands. A new line
// ends as the line that it follows did, or with `line_break` when that was the bracket's: lines that were
// there keep their ends.
void push_array_item_formatted(TomlArray& array, std::string value, std::string_view line_break);

// An item on a line of its own goes with that line; a comment at the end of the line before stays.
void remove_array_item_formatted(TomlArray& array, std::size_t index);

}  // namespace hl::desktop
