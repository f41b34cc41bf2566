// Assertions on `Result`s that show the error when they fail.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "hl-base/json_reader.h"
#include "hl-base/json_writer.h"
#include "hl-base/result.h"
#include "hl-base/time.h"

namespace hl::test {

template <class E>
std::string describe_error(const E& error) {
    if constexpr (fmt::is_formattable<E>::value) {
        return fmt::format("{}", error);
    } else {
        return ::testing::PrintToString(error);
    }
}

// The value of a result that must be good; otherwise the test ends with the error.
template <class T, class E>
T must(Result<T, E> result) {
    if (!result) throw std::runtime_error("unexpected failure: " + describe_error(result.error()));
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The error of a result that must have failed.
template <class T, class E>
E error_of(Result<T, E> result) {
    if (result) throw std::runtime_error("unexpected success");
    return std::move(result.error());
}

// Literals for fixtures: at("2024-01-01T00:00:00Z"), parsed(R"({"app":"vim"})").
inline Timestamp at(std::string_view text) {
    return must(parse_timestamp_lenient(text));
}
inline json::Value parsed(std::string_view text) {
    return must(json::parse(text));
}

}  // namespace hl::test

namespace hl {
inline void PrintTo(Timestamp time, std::ostream* out) {
    *out << format_timestamp_json(time);
}
inline void PrintTo(Duration duration, std::ostream* out) {
    *out << duration_as_seconds(duration) << " s";
}
}  // namespace hl

namespace hl::json {
inline void PrintTo(const Value& value, std::ostream* out) {
    *out << to_text(value);
}
}  // namespace hl::json
