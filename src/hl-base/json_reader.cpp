/*
 * Reads a JSON text token by token, straight from its bytes. A caller takes a value with `next`;
 * for an array or object it goes on with `open`, then `next_element` or `next_key` before each
 * item, then `close`. The methods share the position in `at_`, the first failure and a buffer for
 * strings with escapes. A failure is recorded once and travels up as false, and it becomes a line
 * and column only when asked for. `finish` comes last, since it checks what remains and settles
 * the cause.
 */
#include "hl-base/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "hl-base/number.h"
#include "hl-base/text.h"
#include "hl-base/utf8.h"

namespace hl::json {
namespace {

// Bytes are handed out as 0 to 255, so -1 cannot be mistaken for one.
constexpr int kEnd = -1;
constexpr int kMaxDepth = 127;

constexpr std::string_view kEndInValue = "EOF while parsing a value";
constexpr std::string_view kEndInString = "EOF while parsing a string";
constexpr std::string_view kEndInList = "EOF while parsing a list";
constexpr std::string_view kEndInObject = "EOF while parsing an object";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";

bool is_plain_ascii(char c) {
    return c >= ' ' && (c & 0x80) == 0 && c != '"' && c != '\\';
}

// Looks at the error code and not at where reading ended, so the numeral must be a scanned integer
// with nothing after its digits. Overflow fails, and so does a minus sign when T is unsigned.
template <class T>
bool parse_whole(std::string_view numeral, T& number) {
    return std::from_chars(numeral.data(), numeral.data() + numeral.size(), number).ec == std::errc{};
}

}  // namespace

std::string Error::text() const {
    return line == 0 ? message : fmt::format("{} at line {} column {}", message, line, column);
}

// The next byte that is not white space.
int Reader::peek() {
    // Stops on the byte without passing it, so a second call gives the same one.
    for (; at_.offset < text_.size(); ++at_.offset) {
        const char c = text_[at_.offset];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
    }
    return kEnd;
}

// The first byte of the next value; kEnd after a failure. A member's colon is passed only now, so that a
// repeated key is reported before anything that follows it.
int Reader::peek_value() {
    if (failure_) return kEnd;
    // Clearing the flag while testing it asks for the colon once, however often the same value is
    // peeked at.
    if (std::exchange(at_.before_colon, false)) {
        if (const int c = peek(); c != ':') {
            fail_at_next(c == kEnd ? kEndInObject : "expected `:`");
            return kEnd;
        }
        ++at_.offset;
    }
    const int c = peek();
    if (c == kEnd) fail_here(kEndInValue);
    return c;
}

bool Reader::fail_at(std::size_t offset, std::string_view message, Error::Cause cause) {
    // The first failure stands, as later ones only follow from it. The cap is for a failure placed
    // one past the end: in a text of 5 bytes, offset 6 becomes 5.
    if (!failure_) failure_ = Failure{cause, std::string(message), std::min(offset, text_.size())};
    return false;
}

bool Reader::fail_here(std::string_view message) {
    return fail_at(at_.offset, message);
}

bool Reader::fail_at_next(std::string_view message, Error::Cause cause) {
    // The column counts the offending byte too, so a wrong first byte is reported at column 1.
    return fail_at(at_.offset + 1, message, cause);
}

bool Reader::reject(std::string message) {
    return fail_at(at_.offset, message, Error::Cause::Mismatch);
}

bool Reader::reject_container(std::string message) {
    // The place is left open for `close` to fill in, once it has passed the closing bracket.
    if (!failure_) failure_ = Failure{Error::Cause::Mismatch, std::move(message), std::nullopt};
    return false;
}

bool Reader::next(record::Token& token) {
    const int c = peek_value();
    switch (c) {
        case kEnd: return false;
        case '"': token.kind = Kind::String; return read_string(token.text);
        // The bracket stays unread for both kinds of container; `open` steps over it.
        case '[': token.kind = Kind::Array; return true;
        case '{': token.kind = Kind::Object; return true;
        case 'n': token.kind = Kind::Null; return scan_word("null");
        case 't':
        case 'f':
            token.kind = Kind::Bool;
            token.boolean = c == 't';
            return scan_word(token.boolean ? "true" : "false");
        default:
            if (c == '-' || is_ascii_digit(static_cast<char>(c))) return read_number(token);
            return fail_at_next(kExpectedValue);
    }
}

bool Reader::take_null() {
    // False without a failure means that some other value comes next, still unread.
    return peek_value() == 'n' && scan_word("null");
}

bool Reader::open() {
    // Tested before counting: the 127th nested container opens and the 128th fails.
    if (at_.depth == kMaxDepth) return fail_at_next("recursion limit exceeded");
    ++at_.depth;
    ++at_.offset;
    at_.at_first = true;
    return true;
}

bool Reader::next_item(char closer) {
    // False means either the end of the container or a failure, so a caller that must tell them
    // apart looks at `failure_`.
    if (failure_) return false;
    int c = peek();
    // The closer is left for the caller to pass.
    if (c == closer) return false;
    if (c == kEnd) return fail_here(closer == ']' ? kEndInList : kEndInObject);
    if (std::exchange(at_.at_first, false)) return true;
    if (c != ',') return fail_at_next(fmt::format("expected `,` or `{}`", closer));
    ++at_.offset;
    c = peek();
    if (c == kEnd) return fail_here(kEndInValue);
    // In "[1,]" the comma has been passed and the closer follows, which is an error and not an
    // end.
    return c != closer || fail_at_next(kTrailingComma);
}

bool Reader::next_element() {
    return next_item(']');
}

std::optional<std::string_view> Reader::next_key() {
    if (!next_item('}')) return std::nullopt;
    std::string_view key;
    // A key with escapes lies in the shared buffer, so the view holds only until the next string
    // with escapes is read.
    if (!(peek() == '"' ? read_string(key) : fail_at_next("key must be a string"))) return std::nullopt;
    at_.before_colon = true;
    return key;
}

bool Reader::close(Kind kind) {
    const char closer = kind == Kind::Array ? ']' : '}';
    const int c = peek();
    const bool at_comma_in_array = c == ',' && kind == Kind::Array;
    // This happens before the check for an earlier failure, because a rejected container takes its
    // place from here, just past the closer or comma.
    if (c == closer || at_comma_in_array) ++at_.offset;
    const bool closer_follows_comma = at_comma_in_array && peek() == closer;
    --at_.depth;
    // An empty container leaves the flag set. Without the reset, "[[] 2]" would pass as two
    // elements with no comma.
    at_.at_first = false;

    if (failure_) {
        if (!failure_->offset) failure_->offset = at_.offset;
        return false;
    }
    if (c == closer) return true;
    if (c == kEnd) return fail_here(kind == Kind::Array ? kEndInList : kEndInObject);
    // An array that is longer than its record may well be good JSON.
    return fail_at_next(closer_follows_comma ? kTrailingComma : kTrailingCharacters, Error::Cause::Mismatch);
}

bool Reader::skip() {
    std::string closers;  // in place of recursion, which is why depth is no danger here
    do {
        const int c = peek_value();
        record::Token token;
        // Numerals are scanned but not converted, so one too large for a double can be skipped
        // although `next` refuses it.
        bool is_integer = false;
        if (c == '[' || c == '{') {
            closers += c == '[' ? ']' : '}';
            ++at_.offset;
            at_.at_first = true;
        } else if (!(c == '-' || is_ascii_digit(static_cast<char>(c)) ? scan_numeral(is_integer)
                                                                      : next(token))) {
            return false;
        }
        // Closes containers until one has another item. In "[[1],2]", after the 1, the inner array
        // ends, the outer one passes its comma, and the loop goes round again for the 2.
        while (!closers.empty() && !(closers.back() == ']' ? next_element() : next_key().has_value())) {
            if (failure_) return false;
            closers.pop_back();
            ++at_.offset;
            at_.at_first = false;
        }
    } while (!closers.empty());
    return true;
}

std::optional<std::string_view> Reader::skip_text() {
    if (peek_value() == kEnd) return std::nullopt;
    // Taken after the colon and white space have been passed, so the text begins with the value
    // itself.
    const std::size_t start = at_.offset;
    if (!skip()) return std::nullopt;
    return text_.substr(start, at_.offset - start);
}

bool Reader::read_unit_variant(std::span<const std::string_view> names, std::size_t& index) {
    const int first = peek_value();
    if (first == '"') return read_variant_name(*this, names, index);
    // At the end of the text `peek_value` has already failed, and that failure is the one kept.
    if (first != '{') return fail_at_next(kExpectedValue, Error::Cause::Mismatch);

    if (!open() || !read_variant_name(*this, names, index)) return false;
    // The name did not come from `next_key`, so the request for a colon is made by hand.
    at_.before_colon = true;
    record::Token content;
    if (!next(content)) return false;
    if (content.kind != Kind::Null) return invalid_type(content, "unit");
    if (const int c = peek(); c != '}') return reject(std::string(c == kEnd ? kEndInObject : kExpectedValue));
    return close(Kind::Object);
}

bool Reader::scan_word(std::string_view word) {
    return std::ranges::all_of(word, [this](char letter) {
        if (at_.offset == text_.size()) return fail_here(kEndInValue);
        // The byte is passed before it is judged, so "nulx" is reported at column 4. What follows
        // a complete word is left to the next call.
        return text_[at_.offset++] == letter || fail_here("expected ident");
    });
}

bool Reader::scan_digits() {
    const std::size_t start = at_.offset;
    while (at_.offset < text_.size() && is_ascii_digit(text_[at_.offset])) ++at_.offset;
    // At least one digit is required: "1." fails as an early end, "1.x" as an invalid number at
    // column 3.
    return at_.offset > start || fail_at_next(start == text_.size() ? kEndInValue : kInvalidNumber);
}

bool Reader::scan_numeral(bool& is_integer) {
    const auto take = [this](char one, char other) {
        const bool found =
            at_.offset < text_.size() && (text_[at_.offset] == one || text_[at_.offset] == other);
        if (found) ++at_.offset;
        return found;
    };
    take('-', '-');
    const std::size_t first_digit = at_.offset;
    if (!scan_digits()) return false;
    // A leading zero must stand alone: "0" and "0.5" pass, while "01" fails at column 2.
    if (text_[first_digit] == '0' && at_.offset > first_digit + 1)
        return fail_at(first_digit + 2, kInvalidNumber);

    const std::size_t integer_end = at_.offset;
    if (take('.', '.') && !scan_digits()) return false;
    if (take('e', 'E')) {
        take('+', '-');
        if (!scan_digits()) return false;
    }
    is_integer = at_.offset == integer_end;
    return true;
}

bool Reader::read_number(record::Token& token) {
    const std::size_t start = at_.offset;
    bool is_integer = false;
    if (!scan_numeral(is_integer)) return false;
    // The spelling and the size decide the kind: 5 is Unsigned, -5 fails there because of its sign
    // and is Signed, 5.0 is Double, and so is 18446744073709551616, which is one too many for 64
    // bits.
    const std::string_view numeral = text_.substr(start, at_.offset - start);

    // What no integer can hold, "-0" included, is a double.
    if (is_integer && parse_whole(numeral, token.unsigned_value)) {
        token.kind = Kind::Unsigned;
    } else if (is_integer && numeral != "-0" && parse_whole(numeral, token.signed_value)) {
        token.kind = Kind::Signed;
    } else {
        token.kind = Kind::Double;
        token.double_value = parse_double(numeral).value_or(HUGE_VAL);
        if (!std::isfinite(token.double_value)) return fail_here("number out of range");
    }
    return true;
}

// The result points into the document unless the string has escapes.
bool Reader::read_string(std::string_view& text) {
    // A run is a stretch without escapes, copied only if the string has one. "a\nb" puts the run
    // "a", the line feed and the run "b" into the buffer, while "ab" is returned as a view.
    std::size_t run_start = ++at_.offset;
    bool has_escapes = false;
    while (true) {
        const std::string_view rest = text_.substr(at_.offset);
        at_.offset += static_cast<std::size_t>(
            std::ranges::find_if_not(rest, [](char c) { return is_plain_ascii(c); }) - rest.begin());
        if (at_.offset == text_.size()) return fail_here(kEndInString);

        const char c = text_[at_.offset];
        if (c != '"' && c != '\\') {
            if ((c & 0x80) == 0)
                return fail_at_next("control character (\\u0000-\\u001F) found while parsing a string");
            const auto character = utf8::decode(text_.substr(at_.offset));
            if (!character.valid) return fail_at_next("invalid unicode code point");
            // A valid character beyond ASCII stays part of the current run.
            at_.offset += character.length;
            continue;
        }

        const std::string_view run = text_.substr(run_start, at_.offset++ - run_start);
        if (c == '"') {
            text = has_escapes ? std::string_view(unescaped_ += run) : run;
            return true;
        }
        // Cleared at the first escape and not at the opening quote, so a plain string leaves an
        // earlier unescaped text intact.
        if (!std::exchange(has_escapes, true)) unescaped_.clear();
        unescaped_ += run;
        if (!read_escape()) return false;
        run_start = at_.offset;
    }
}

bool Reader::read_escape() {
    // The two texts run in parallel: the letter at one index stands for the byte at the same index
    // below.
    constexpr std::string_view kLetters = "\"\\/bfnrt";
    constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
    if (at_.offset == text_.size()) return fail_here(kEndInString);
    if (const char letter = text_[at_.offset++]; letter != 'u') {
        const auto index = kLetters.find(letter);
        if (index == std::string_view::npos) return fail_here(kInvalidEscape);
        unescaped_ += kMeanings[index];
        return true;
    }

    const auto is_trailing_surrogate = [](char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    char32_t code_point = 0;
    if (!read_hex(code_point)) return false;
    // The second half of a pair cannot come first.
    if (is_trailing_surrogate(code_point)) return fail_here(kLoneSurrogate);
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
        for (const char expected : {'\\', 'u'}) {
            if (at_.offset == text_.size()) return fail_here(kEndInString);
            if (text_[at_.offset++] != expected) return fail_here("unexpected end of hex escape");
        }
        char32_t second = 0;
        if (!read_hex(second)) return false;
        if (!is_trailing_surrogate(second)) return fail_here(kLoneSurrogate);
        // Each half carries ten bits: D83D and DCBC give 0x10000 + 0xF400 + 0xBC, which is
        // 0x1F4BC.
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (second - 0xDC00);
    }
    utf8::append(unescaped_, code_point);
    return true;
}

bool Reader::read_hex(char32_t& unit) {
    const std::string_view digits = text_.substr(at_.offset, 4);
    // All four digits are passed before being checked, so a bad one is reported after the group.
    // `unit` must start at zero.
    at_.offset += digits.size();
    if (digits.size() < 4) return fail_here(kEndInString);
    for (const char digit : digits) {
        const auto value = hex_digit_value(digit);
        if (!value) return fail_here(kInvalidEscape);
        unit = unit * 16 + *value;
    }
    return true;
}

void Reader::rewind(Mark mark) {
    // Depth and both flags return with the offset, so reading resumes inside the same containers.
    at_ = mark;
    failure_.reset();
}

std::optional<Error> Reader::error() const {
    if (!failure_) return std::nullopt;
    const std::string_view before = text_.substr(0, failure_->offset.value_or(at_.offset));
    const auto line_feeds = static_cast<std::size_t>(std::ranges::count(before, '\n'));
    const std::size_t line_start = line_feeds == 0 ? 0 : before.rfind('\n') + 1;
    return Error{failure_->cause, failure_->message, line_feeds + 1, before.size() - line_start};
}

Result<void, Error> Reader::finish() {
    if (!failure_ && peek() != kEnd) fail_at_next(kTrailingCharacters);
    auto found = error();
    if (!found) return {};
    // A mismatch leaves the rest unread, so a fresh reader skips through the whole text to see
    // whether it is JSON at all. Only the cause changes; the message and place remain those of the
    // mismatch.
    if (Reader whole(text_);
        found->cause == Error::Cause::Mismatch && (!whole.skip() || whole.peek() != kEnd)) {
        found->cause = Error::Cause::Malformed;
    }
    return fail(std::move(*found));
}

Result<Value, Error> parse(std::string_view text) {
    // The verdict comes from `finish`, so anything but white space after the value fails the
    // parse.
    return from_text<Value>(text);
}

}  // namespace hl::json
