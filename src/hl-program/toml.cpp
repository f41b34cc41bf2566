/*
 * Feeds a parsed TOML tree to the record reader and turns byte spans into errors a person can
 * read. `read_toml` parses the whole text first, then `read_root` pulls tokens from a `TomlSource`
 * that walks the tree. A refusal is kept in the source as a span and a reason, and `TomlError::at`
 * maps that span onto a line and column of the same text. The last functions go the other way and
 * write strings and dotted keys as TOML.
 */
#include "hl-program/toml.h"

#include <algorithm>
#include <optional>

#include "hl-base/json_reader.h"
#include "hl-base/log.h"
#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-platform/path.h"

namespace hl::program {
namespace {

// Pulls from a tree, and remembers the place of the first failure.
class TomlSource final : public record::Source {
public:
    struct Failure {
        TomlSpan span;
        std::string reason;
    };

    explicit TomlSource(const TomlNode& root) : current_(&root) {}

    // Describes the current node without moving on. A DateTime falls into the Object branch, which
    // is why `port = 1979-05-27` is refused as a map.
    bool next(record::Token& token) override {
        if (failure_) return false;
        if (current_->kind == TomlNode::Kind::Scalar) return json::ValueSource(current_->scalar).next(token);
        token = {.kind = current_->kind == TomlNode::Kind::Array ? json::Kind::Array : json::Kind::Object};
        return true;
    }

    bool take_null() override { return false; }
    // Nothing has to be consumed, because `next_element` finds the next sibling by its index.
    bool skip() override { return !failure_; }

    bool open() override {
        open_.push_back({current_, 0});
        return true;
    }

    bool next_element() override {
        // `taken` refers into the frame, so the increment below is kept for the next call.
        auto& [container, taken] = open_.back();
        if (failure_ || taken == container->children.size()) return false;
        current_ = &container->children[taken++];
        return true;
    }

    std::optional<std::string_view> next_key() override {
        if (!next_element()) return std::nullopt;
        return current_->key;
    }

    bool close(json::Kind) override {
        // Moves back to the container, so that a later `reject` blames it and not its last child.
        current_ = open_.back().container;
        open_.pop_back();
        return !failure_;
    }

    bool reject(std::string message) override { return blame(*current_, std::move(message)); }
    bool reject_container(std::string message) override {
        return blame(*open_.back().container, std::move(message));
    }

    const std::optional<Failure>& failure() const { return failure_; }

private:
    struct Frame {
        const TomlNode* container;
        std::size_t taken;
    };

    bool blame(const TomlNode& node, std::string reason) {
        // Later refusals must not replace the first, whose place is the one to report.
        if (!failure_) failure_ = {node.span, std::move(reason)};
        return false;
    }

    const TomlNode* current_;
    std::vector<Frame> open_;
    std::optional<Failure> failure_;
};

}  // namespace

const TomlNode* TomlNode::find(std::string_view name) const {
    if (kind != Kind::Table) return nullptr;
    const auto member = std::ranges::find(children, name, &TomlNode::key);
    return member == children.end() ? nullptr : &*member;
}

TomlError TomlError::at(std::string_view text, TomlSpan span, std::string reason) {
    const std::string_view before = text.substr(0, span.begin);
    // Without a line feed `rfind` gives npos, and adding 1 wraps to 0, the start of the first
    // line. In "port = 1\n  port = 2" the second key begins at byte 11, so the line starts at 9
    // and the place is 2:3.
    const std::size_t line_start = before.rfind('\n') + 1;
    const std::string_view line =
        text.substr(line_start, text.find_first_of("\r\n", span.begin) - line_start);
    // A span over several lines is cut at the end of its first; an empty one still gets one caret
    // below.
    const std::string_view offending = line.substr(span.begin - line_start, span.end - span.begin);
    return {.reason = std::move(reason),
            .line = static_cast<std::size_t>(std::ranges::count(before, '\n')) + 1,
            .column = utf8::length(before.substr(line_start)) + 1,
            .line_text = std::string(line),
            .width = std::max<std::size_t>(utf8::length(offending), 1),
            .offset = span.begin};
}

std::string TomlError::text() const {
    const std::string gutter(std::to_string(line).size() + 1, ' ');
    return log::format_escaped("TOML parse error at line {0}, column {1}\n{2}|\n{0} | {3}\n{2}|{4}{5}\n{6}",
                               line, column, gutter, line_text, std::string(column, ' '),
                               std::string(width, '^'), reason);
}

std::string TomlError::summary_in(const std::filesystem::path& file) const {
    return fmt::format("TOML parse error at line {}, column {} of {}: {}", line, column, file, reason);
}

Result<void, TomlError> read_toml(std::string_view text, FunctionRef<bool(record::Source&)> read_root) {
    HL_TRY_ASSIGN(const TomlNode root, parse_toml(text));
    TomlSource source(root);
    read_root(source);
    if (const auto& failure = source.failure())
        return fail(TomlError::at(text, failure->span, failure->reason));
    return {};
}

std::string escape_toml_string(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        // Where char is signed, the bytes of "é" are negative and would pass for control
        // characters below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '"': escaped += "\\\""; break;
            case '\b': escaped += "\\b"; break;
            case '\t': escaped += "\\t"; break;
            case '\n': escaped += "\\n"; break;
            case '\f': escaped += "\\f"; break;
            case '\r': escaped += "\\r"; break;
            default:
                escaped += byte < 0x20 || byte == 0x7F ? fmt::format("\\u{:04X}", byte) : std::string(1, c);
        }
    }
    return escaped;
}

std::string quote_toml_string(std::string_view text) {
    return '"' + escape_toml_string(text) + '"';
}

std::string toml_key_text(std::span<const std::string> keys) {
    std::string text;
    for (const std::string& key : keys) {
        // An empty key has to be quoted. That also keeps `text` from being empty after the first
        // part, so the dot test holds: "a", "", "c d" give a.""."c d".
        const bool bare = !key.empty() && std::ranges::all_of(key, [](char c) {
            return is_ascii_alphanumeric(c) || c == '_' || c == '-';
        });
        if (!text.empty()) text += '.';
        text += bare ? key : quote_toml_string(key);
    }
    return text;
}

}  // namespace hl::program
