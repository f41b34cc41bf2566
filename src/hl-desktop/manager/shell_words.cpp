#include "hl-desktop/manager/shell_words.h"

#include <algorithm>

#include "hl-base/text.h"

namespace hl::desktop {
namespace {

constexpr std::string_view kBlanks = " \t\n";
constexpr std::string_view kLineContinuation = "\\\n";
constexpr std::string_view kEscapableInDoubleQuotes = "$`\"\\";

// Looks at the first character alone: a search of the text for any of them would walk a long word once for
// each of its characters.
bool starts_with_any(std::string_view text, std::string_view characters) {
    return !text.empty() && characters.find(text.front()) != std::string_view::npos;
}

char take(std::string_view& text) {
    const char first = text.front();
    text.remove_prefix(1);
    return first;
}

void skip_to_word(std::string_view& text) {
    for (;;) {
        if (starts_with_any(text, kBlanks)) {
            text.remove_prefix(1);
        } else if (text.starts_with('#')) {
            text.remove_prefix(std::min(text.find('\n'), text.size()));
        } else if (!consume_prefix(text, kLineContinuation)) {
            return;
        }
    }
}

// From behind the opening quote to behind the closing one.
Result<> take_quoted(std::string_view& text, char quote, std::string& word) {
    const bool has_escapes = quote == '"';
    while (!text.empty()) {
        if (has_escapes && consume_prefix(text, kLineContinuation)) continue;
        const char c = take(text);
        if (c == quote) return {};
        word += has_escapes && c == '\\' && starts_with_any(text, kEscapableInDoubleQuotes) ? take(text) : c;
    }
    return fail("missing closing quote");
}

Result<std::string> take_word(std::string_view& text) {
    std::string word;
    while (!text.empty() && !starts_with_any(text, kBlanks)) {
        if (consume_prefix(text, kLineContinuation)) continue;
        const char c = take(text);
        if (c == '"' || c == '\'') {
            HL_TRY(take_quoted(text, c, word));
        } else {
            word += c == '\\' && !text.empty() ? take(text) : c;
        }
    }
    return word;
}

}  // namespace

Result<std::vector<std::string>> split_shell_words(std::string_view text) {
    std::vector<std::string> words;
    for (skip_to_word(text); !text.empty(); skip_to_word(text)) {
        HL_TRY_ASSIGN(std::string word, take_word(text));
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace hl::desktop
