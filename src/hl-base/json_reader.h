// Reads JSON, as text or as a value, into values and records.
#pragma once

#include <fmt/format.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/json.h"
#include "hl-base/record.h"
#include "hl-base/result.h"

namespace hl::json {

struct Error {
    enum class Cause {
        Malformed,  // the text is not JSON
        Mismatch,   // it is, but does not fit the record
    };

    Cause cause = Cause::Mismatch;
    std::string message;
    std::size_t line = 0;    // from 1; 0 when a value was read and not a text
    std::size_t column = 0;  // bytes of that line before the point where reading stopped

    // "expected value at line 1 column 1"
    [[nodiscard]] std::string text() const;
};

// The pull reader of a JSON text, which must outlive it. It validates UTF-8, and at most 127 arrays and
// objects may be open at once, not counting those inside a skipped value.
class Reader final : public record::Source {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    [[nodiscard]] bool next(record::Token& token) override;
    [[nodiscard]] bool take_null() override;
    [[nodiscard]] bool skip() override;
    [[nodiscard]] bool open() override;
    [[nodiscard]] bool next_element() override;
    [[nodiscard]] std::optional<std::string_view> next_key() override;
    [[nodiscard]] bool close(Kind kind) override;
    bool reject(std::string message) override;
    bool reject_container(std::string message) override;

    // Passes over the next value and gives its text.
    [[nodiscard]] std::optional<std::string_view> skip_text();

    // Reads one of `names`, written as a string or as an object whose one member has that name and is null.
    [[nodiscard]] bool read_unit_variant(std::span<const std::string_view> names, std::size_t& index);

    // A place to come back to, which also undoes a failure since then.
    struct Mark {
        std::size_t offset = 0;
        int depth = 0;
        bool at_first = false;
        bool before_colon = false;
    };
    [[nodiscard]] Mark mark() const { return at_; }
    void rewind(Mark mark);

    // The failure so far, if any.
    [[nodiscard]] std::optional<Error> error() const;

    // Ends the reading: only white space may remain. A text that is not well formed is `Malformed` even when
    // a mismatch stopped the reading earlier.
    [[nodiscard]] Result<void, Error> finish();

private:
    struct Failure {
        Error::Cause cause;
        std::string message;
        std::optional<std::size_t> offset;  // none until the open container has been left
    };

    int peek();
    int peek_value();
    bool fail_at(std::size_t offset, std::string_view message, Error::Cause cause = Error::Cause::Malformed);
    bool fail_here(std::string_view message);
    bool fail_at_next(std::string_view message, Error::Cause cause = Error::Cause::Malformed);
    bool next_item(char closer);
    bool scan_word(std::string_view word);
    bool scan_digits();
    bool scan_numeral(bool& is_integer);
    bool read_number(record::Token& token);
    bool read_string(std::string_view& text);
    bool read_escape();
    bool read_hex(char32_t& unit);

    std::string_view text_;
    Mark at_;
    std::string unescaped_;
    std::optional<Failure> failure_;
};

// Pulls from a value, which must outlive it.
class ValueSource : public record::Source {
public:
    explicit ValueSource(const Value& value) : next_(&value) {}

    [[nodiscard]] bool next(record::Token& token) override;
    [[nodiscard]] bool take_null() override { return next_->is_null(); }
    [[nodiscard]] bool skip() override { return true; }
    [[nodiscard]] bool open() override;
    [[nodiscard]] bool next_element() override;
    [[nodiscard]] std::optional<std::string_view> next_key() override;
    [[nodiscard]] bool close(Kind kind) override;
    bool reject(std::string message) override;
    bool reject_container(std::string message) override { return reject(std::move(message)); }

    [[nodiscard]] Result<void, Error> finish();

private:
    struct Frame {
        const Value* container;
        std::size_t taken;
    };

    const Value* next_;
    std::vector<Frame> open_;
    std::optional<std::string> failure_;
};

// The one T that a source holds.
template <class T, class In>
[[nodiscard]] Result<T, Error> read_document(In&& in) {
    T result{};
    static_cast<void>(read(in, result));  // `finish` has the verdict
    HL_TRY(in.finish());
    return result;
}

template <class T>
[[nodiscard]] Result<T, Error> from_text(std::string_view text) {
    return read_document<T>(Reader(text));
}

template <class T>
[[nodiscard]] Result<T, Error> from_value(const Value& value) {
    return read_document<T>(ValueSource(value));
}

[[nodiscard]] Result<Value, Error> parse(std::string_view text);

}  // namespace hl::json

template <>
struct fmt::formatter<hl::json::Error> : fmt::formatter<fmt::string_view> {
    auto format(const hl::json::Error& error, fmt::format_context& context) const {
        return fmt::formatter<fmt::string_view>::format(error.text(), context);
    }
};
