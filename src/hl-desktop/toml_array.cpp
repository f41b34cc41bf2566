#include "hl-desktop/toml_array.h"

#include <algorithm>
#include <utility>

#include "hl-base/text.h"
#include "hl-desktop/toml_splice.h"

namespace hl::desktop {
namespace {

bool has_line_break(std::string_view text) {
    return contains(text, "\n");
}

std::string before_line_break(std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
}

std::string from_line_break(std::string_view text) {
    return std::string(text.substr(std::min(text.find('\n'), text.size())));
}

// The text before its first line break, and the text from it on; a CR LF is one line break.
std::pair<std::string_view, std::string_view> split_at_line_break(std::string_view text) {
    std::size_t at = std::min(text.find('\n'), text.size());
    if (at > 0 && at < text.size() && text[at - 1] == '\r') --at;
    return {text.substr(0, at), text.substr(at)};
}

// The first comma of the gap between two values that is not part of a comment.
std::size_t find_comma(std::string_view gap) {
    std::size_t at = gap.find_first_of(",#");
    while (at != std::string_view::npos && gap[at] == '#') at = gap.find_first_of(",#", gap.find('\n', at));
    return at;
}

std::string text_after_last_value(const TomlArray& array) {
    return array.items.empty() || array.trailing_comma ? array.closing
                                                       : array.items.back().suffix + array.closing;
}

// `line_end` is the end of the line before the removed item, `after` what followed the item.
void close_after_removal(TomlArray& array, const std::string& line_end, std::string_view after) {
    std::string rest = from_line_break(after);
    // The bracket must not land in a comment, nor behind a carriage return.
    const bool needs_line_break = array.items.empty() || line_end.find_first_of("#\r") != std::string::npos;
    if (rest.empty() && needs_line_break) rest = "\n";
    if (array.items.empty() || array.trailing_comma) {
        array.closing = line_end + rest;
    } else {
        array.items.back().suffix = line_end + rest;
        array.closing.clear();
    }
}

}  // namespace

TomlArray TomlArray::read(std::string_view text, const program::TomlNode& array) {
    const auto between = [&](std::size_t begin, std::size_t end) { return text.substr(begin, end - begin); };
    const std::size_t bracket = array.span.end - 1;
    TomlArray result;
    std::size_t position = array.span.begin + 1;
    for (std::size_t i = 0; i < array.children.size(); ++i) {
        const program::TomlSpan value = array.children[i].span;
        const std::string_view gap =
            between(value.end, i + 1 < array.children.size() ? array.children[i + 1].span.begin : bracket);
        const std::size_t comma = find_comma(gap);
        result.items.push_back({.prefix = std::string(between(position, value.begin)),
                                .value = std::string(between(value.begin, value.end)),
                                .suffix = std::string(gap.substr(0, comma))});
        result.trailing_comma = comma != std::string_view::npos;
        position = result.trailing_comma ? value.end + comma + 1 : bracket;
    }
    result.closing = between(position, bracket);
    return result;
}

std::string TomlArray::text() const {
    std::string written = "[";
    for (const Item& item : items) {
        written += item.prefix + item.value + item.suffix;
        if (trailing_comma || &item != &items.back()) written += ',';
    }
    return written + closing + ']';
}

void push_array_item_formatted(TomlArray& array, std::string value, std::string_view line_break) {
    const std::string after = text_after_last_value(array);
    std::string indentation = "  ";
    if (!array.items.empty()) {
        TomlArray::Item& last = array.items.back();
        if (has_line_break(last.prefix)) {
            indentation = last.prefix.substr(last.prefix.rfind('\n') + 1);
        } else if (!has_line_break(after)) {
            array.items.push_back({" ", std::move(value)});
            return;
        }
        last.suffix.clear();
    }
    const auto [before, from] = split_at_line_break(after);
    const std::string_view own_break = from.empty() ? line_break : line_break_of(from);
    array.items.push_back({fmt::format("{}{}{}", before, own_break, indentation), std::move(value)});
    array.closing = from.empty() ? line_break : from;
}

void remove_array_item_formatted(TomlArray& array, std::size_t index) {
    const std::string prefix = array.items[index].prefix;
    const std::string after = text_after_last_value(array);
    const auto next = array.items.erase(array.items.begin() + static_cast<std::ptrdiff_t>(index));
    if (!has_line_break(prefix)) {
        if (index == 0 && !array.items.empty()) next->prefix.clear();
    } else if (next == array.items.end()) {
        close_after_removal(array, before_line_break(prefix), after);
    } else if (has_line_break(next->prefix)) {
        next->prefix = before_line_break(prefix) + from_line_break(next->prefix);
    }
    if (array.items.empty()) array.trailing_comma = false;
}

}  // namespace hl::desktop
