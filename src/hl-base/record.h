// The one way from a document to a record. A type is made readable by a `read` beside it:
//
//     bool read(record::Source& in, Info& info) {
//         return read_record(in, "Info", required("hostname", info.hostname), defaulted("profile",
//         info.profile));
//     }
//
// and is then read from JSON text (`json::from_text<Info>`), a JSON value (`json::from_value<Info>`) or TOML.
// A `read` returns false after it has told the source why; the first failure ends the whole reading.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/function_ref.h"
#include "hl-base/json.h"
#include "hl-base/time.h"

namespace hl::record {

using json::Kind;

// A scalar, or just the kind of an array or object. `text` lasts until the source's next call.
struct Token {
    Kind kind = Kind::Null;
    bool boolean = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double double_value = 0;
    std::string_view text;
};

// A document that is pulled value by value.
class Source {
public:
    virtual ~Source() = default;

    // Consumes the next value if it is a scalar. An array or object is only reported: `open` enters it.
    [[nodiscard]] virtual bool next(Token& token) = 0;
    // Consumes the next value if it is null.
    [[nodiscard]] virtual bool take_null() = 0;
    // Passes over the next value.
    [[nodiscard]] virtual bool skip() = 0;

    [[nodiscard]] virtual bool open() = 0;
    // Step to the next value inside what was opened. False or none at its end, and after a failure.
    [[nodiscard]] virtual bool next_element() = 0;
    [[nodiscard]] virtual std::optional<std::string_view> next_key() = 0;
    // Leaves the array or object. Is called after a failure too, and is then false.
    [[nodiscard]] virtual bool close(Kind kind) = 0;

    // Fail because of the value just read, or because of the array or object that is open. They return false,
    // and change nothing when the source has failed already.
    virtual bool reject(std::string message) = 0;
    virtual bool reject_container(std::string message) = 0;

    // How messages name a value that was found: "integer `5`", "sequence"; by its kind alone ("integer")
    // while `conceals_values` is set.
    [[nodiscard]] virtual std::string describe(const Token& token) const;

    // For values that may be secrets, such as a key, since messages reach the log and standard error.
    bool conceals_values = false;

    bool invalid_type(const Token& found, std::string_view expected);
    bool invalid_value(const Token& found, std::string_view expected);
};

// Reads a string, which lasts until the source's next call. `expected` names it in the message for other
// kinds.
[[nodiscard]] bool read_text(Source& in, std::string_view& text, std::string_view expected);

// Reads an array or an object; the callback reads each value.
[[nodiscard]] bool read_elements(Source& in, FunctionRef<bool()> read_element);
[[nodiscard]] bool read_members(Source& in, FunctionRef<bool(std::string_view key)> read_value);

[[nodiscard]] bool read(Source& in, bool& flag);
[[nodiscard]] bool read(Source& in, double& number);
[[nodiscard]] bool read(Source& in, std::string& text);
[[nodiscard]] bool read(Source& in, Timestamp& time);
[[nodiscard]] bool read(Source& in, json::Value& value);
[[nodiscard]] bool read(Source& in, json::Object& object);

// Messages name the range by its width, as in "u16" and "i64".
[[nodiscard]] bool read_integer(Source& in, Token& token, bool is_signed, int bits);

template <std::integral T>
[[nodiscard]] bool read(Source& in, T& number) {
    Token token;
    if (!read_integer(in, token, std::is_signed_v<T>, 8 * sizeof(T))) return false;
    number = token.kind == Kind::Signed ? static_cast<T>(token.signed_value)
                                        : static_cast<T>(token.unsigned_value);
    return true;
}

// The templates keep the source's own type, for records that can be read from one kind of source only.
template <std::derived_from<Source> In, class T>
[[nodiscard]] bool read(In& in, std::optional<T>& optional) {
    optional.reset();
    return in.take_null() || read(in, optional.emplace());
}

template <std::derived_from<Source> In, class T>
[[nodiscard]] bool read(In& in, std::vector<T>& items) {
    items.clear();
    return read_elements(in, [&] { return read(in, items.emplace_back()); });
}

// Of two members with one key, the later counts.
template <std::derived_from<Source> In, class T, class Less>
[[nodiscard]] bool read(In& in, std::map<std::string, T, Less>& items) {
    items.clear();
    return read_members(in, [&](std::string_view key) { return read(in, items[std::string(key)] = T()); });
}

enum class Presence {
    Required,
    Optional,   // may be absent from an object, but keeps its position in an array
    Defaulted,  // may be absent from either
};

// One member of a record. Its target is a variable, which keeps its value when the member is absent, or a
// callable that reads the value itself.
template <class Target>
struct Field {
    std::string_view name;
    Presence presence;
    Target& target;
};

template <class Target>
[[nodiscard]] Field<std::remove_reference_t<Target>> required(std::string_view name, Target&& target) {
    return {name, Presence::Required, target};
}
template <class Target>
[[nodiscard]] Field<std::remove_reference_t<Target>> nullable(std::string_view name, Target&& target) {
    return {name, Presence::Optional, target};
}
template <class Target>
[[nodiscard]] Field<std::remove_reference_t<Target>> defaulted(std::string_view name, Target&& target) {
    return {name, Presence::Defaulted, target};
}

struct FieldReader {
    std::string_view name;
    Presence presence;
    FunctionRef<bool()> read;
};

[[nodiscard]] bool read_fields(Source& in, std::string_view record_name, std::span<const FieldReader> fields);

// Reads a record from an object, in which unknown members are skipped and repeated ones refused, or from an
// array of its members in this order.
template <std::derived_from<Source> In, class... Targets>
[[nodiscard]] bool read_record(In& in, std::string_view record_name, Field<Targets>... fields) {
    static_assert(sizeof...(fields) <= 64);
    const auto reader_of = [&in]<class Target>(Target& target) {
        return [&in, &target] {
            if constexpr (std::invocable<Target&>) {
                return static_cast<void>(in), target();
            } else {
                return read(in, target);
            }
        };
    };
    return read_fields(in, record_name,
                       std::array{FieldReader{fields.name, fields.presence, reader_of(fields.target)}...});
}

// The message for a name that is none of `names`.
[[nodiscard]] std::string unknown_variant_message(std::string_view found,
                                                  std::span<const std::string_view> names);

// Reads a string that must be one of `names`, and gives its position.
[[nodiscard]] bool read_variant_name(Source& in, std::span<const std::string_view> names, std::size_t& index);

}  // namespace hl::record
