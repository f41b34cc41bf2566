#include "hl-base/record.h"

#include <fmt/format.h>

#include <algorithm>
#include <bitset>
#include <cmath>

#include "hl-base/number.h"
#include "hl-base/text.h"

namespace hl::record {
namespace {

bool expect(Source& in, Token& token, Kind kind, std::string_view expected) {
    return in.next(token) && (token.kind == kind || in.invalid_type(token, expected));
}

bool for_each_element(Source& in, FunctionRef<bool()> read_element) {
    if (!in.open()) return false;
    while (in.next_element()) {
        if (!read_element()) break;
    }
    return in.close(Kind::Array);
}

bool for_each_member(Source& in, FunctionRef<bool(std::string_view)> read_value) {
    if (!in.open()) return false;
    while (const auto key = in.next_key()) {
        if (!read_value(*key)) break;
    }
    return in.close(Kind::Object);
}

bool read_object(Source& in, json::Object& object) {
    std::vector<json::Member> members;
    const bool good = for_each_member(in, [&](std::string_view key) {
        members.push_back({std::string(key), {}});
        return read(in, members.back().value);
    });
    object = json::Object(std::move(members));
    return good;
}

bool read_fields_by_name(Source& in, std::span<const FieldReader> fields) {
    std::bitset<64> seen;
    while (const auto key = in.next_key()) {
        const auto index =
            static_cast<std::size_t>(std::ranges::find(fields, *key, &FieldReader::name) - fields.begin());
        if (index == fields.size()) {
            if (!in.skip()) return false;
            continue;
        }
        if (seen[index]) return in.reject_container(fmt::format("duplicate field `{}`", *key));
        seen[index] = true;
        if (!fields[index].read()) return false;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!seen[i] && fields[i].presence == Presence::Required) {
            return in.reject_container(fmt::format("missing field `{}`", fields[i].name));
        }
    }
    return true;
}

bool read_fields_by_position(Source& in, std::string_view record_name, std::span<const FieldReader> fields) {
    std::size_t i = 0;
    for (; i < fields.size() && in.next_element(); ++i) {
        if (!fields[i].read()) return false;
    }
    for (; i < fields.size(); ++i) {
        if (fields[i].presence != Presence::Defaulted) {
            return in.reject_container(fmt::format("invalid length {}, expected struct {} with {} element{}",
                                                   i, record_name, fields.size(),
                                                   fields.size() == 1 ? "" : "s"));
        }
    }
    return true;
}

}  // namespace

std::string Source::describe(const Token& token) const {
    const auto valued = [&](std::string_view kind, std::string_view shown) {
        return conceals_values ? std::string(kind) : fmt::format("{} {}", kind, shown);
    };
    switch (token.kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return valued("boolean", fmt::format("`{}`", token.boolean));
        case Kind::Unsigned: return valued("integer", fmt::format("`{}`", token.unsigned_value));
        case Kind::Signed: return valued("integer", fmt::format("`{}`", token.signed_value));
        case Kind::Double: {
            const std::string digits = format_double_plain(token.double_value);
            const bool lacks_point = std::isfinite(token.double_value) && !contains(digits, ".");
            return valued("floating point", fmt::format("`{}{}`", digits, lacks_point ? ".0" : ""));
        }
        case Kind::String: return valued("string", quoted_text(token.text));
        case Kind::Array: return "sequence";
        case Kind::Object: break;
    }
    return "map";
}

bool Source::invalid_type(const Token& found, std::string_view expected) {
    return reject(fmt::format("invalid type: {}, expected {}", describe(found), expected));
}

bool Source::invalid_value(const Token& found, std::string_view expected) {
    return reject(fmt::format("invalid value: {}, expected {}", describe(found), expected));
}

bool read_text(Source& in, std::string_view& text, std::string_view expected) {
    Token token;
    if (!expect(in, token, Kind::String, expected)) return false;
    text = token.text;
    return true;
}

bool read_elements(Source& in, FunctionRef<bool()> read_element) {
    Token token;
    return expect(in, token, Kind::Array, "a sequence") && for_each_element(in, read_element);
}

bool read_members(Source& in, FunctionRef<bool(std::string_view)> read_value) {
    Token token;
    return expect(in, token, Kind::Object, "a map") && for_each_member(in, read_value);
}

bool read(Source& in, bool& flag) {
    Token token;
    if (!expect(in, token, Kind::Bool, "a boolean")) return false;
    flag = token.boolean;
    return true;
}

bool read(Source& in, double& number) {
    Token token;
    if (!in.next(token)) return false;
    switch (token.kind) {
        case Kind::Unsigned: number = static_cast<double>(token.unsigned_value); return true;
        case Kind::Signed: number = static_cast<double>(token.signed_value); return true;
        case Kind::Double: number = token.double_value; return true;
        default: return in.invalid_type(token, "f64");
    }
}

bool read(Source& in, std::string& text) {
    std::string_view borrowed;
    if (!read_text(in, borrowed, "a string")) return false;
    text = borrowed;
    return true;
}

bool read(Source& in, Timestamp& time) {
    std::string_view text;
    if (!read_text(in, text, "an RFC 3339 formatted date and time string")) return false;
    const auto parsed = parse_timestamp_lenient(text);
    if (!parsed) return in.reject(parsed.error());
    time = *parsed;
    return true;
}

bool read(Source& in, json::Value& value) {
    Token token;
    if (!in.next(token)) return false;
    switch (token.kind) {
        case Kind::Null: value = nullptr; break;
        case Kind::Bool: value = token.boolean; break;
        case Kind::Unsigned: value = token.unsigned_value; break;
        case Kind::Signed: value = token.signed_value; break;
        case Kind::Double: value = token.double_value; break;
        case Kind::String: value = token.text; break;
        case Kind::Array:
            value = json::Array();
            return for_each_element(in, [&] { return read(in, value.as_array()->emplace_back()); });
        case Kind::Object: value = json::Object(); return read_object(in, *value.as_object());
    }
    return true;
}

bool read(Source& in, json::Object& object) {
    Token token;
    return expect(in, token, Kind::Object, "a map") && read_object(in, object);
}

bool read_integer(Source& in, Token& token, bool is_signed, int bits) {
    if (!in.next(token)) return false;
    const auto expected = [&] { return fmt::format("{}{}", is_signed ? 'i' : 'u', bits); };
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max() >> (64 - bits + (is_signed ? 1 : 0));
    switch (token.kind) {
        case Kind::Unsigned: return token.unsigned_value <= max || in.invalid_value(token, expected());
        case Kind::Signed:
            return (is_signed && token.signed_value >= -static_cast<std::int64_t>(max) - 1) ||
                   in.invalid_value(token, expected());
        default: return in.invalid_type(token, expected());
    }
}

bool read_fields(Source& in, std::string_view record_name, std::span<const FieldReader> fields) {
    Token token;
    if (!in.next(token)) return false;
    if (token.kind != Kind::Object && token.kind != Kind::Array) {
        return in.invalid_type(token, fmt::format("struct {}", record_name));
    }
    if (!in.open()) return false;
    const bool good = token.kind == Kind::Object ? read_fields_by_name(in, fields)
                                                 : read_fields_by_position(in, record_name, fields);
    return in.close(token.kind) && good;
}

std::string unknown_variant_message(std::string_view found, std::span<const std::string_view> names) {
    const bool many = names.size() > 2;
    return fmt::format("unknown variant `{}`, expected {}`{}`", found, many ? "one of " : "",
                       fmt::join(names, many ? "`, `" : "` or `"));
}

bool read_variant_name(Source& in, std::span<const std::string_view> names, std::size_t& index) {
    std::string_view name;
    if (!read_text(in, name, "variant identifier")) return false;
    index = static_cast<std::size_t>(std::ranges::find(names, name) - names.begin());
    return index < names.size() || in.reject(unknown_variant_message(name, names));
}

}  // namespace hl::record
