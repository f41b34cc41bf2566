// Failures are values. An error is a text unless callers need to tell kinds apart.
#pragma once

#include <fmt/format.h>

#include <string>
#include <tl/expected.hpp>
#include <utility>

namespace hl {

template <class T = void, class E = std::string>
using Result = tl::expected<T, E>;

// `return fail(error);` or `return fail("no bucket {}", id);`
template <class E>
[[nodiscard]] tl::unexpected<E> fail(E error) {
    return tl::unexpected<E>(std::move(error));
}
[[nodiscard]] inline tl::unexpected<std::string> fail(const char* text) {
    return fail(std::string(text));
}
template <class First, class... Rest>
[[nodiscard]] tl::unexpected<std::string> fail(fmt::format_string<First, Rest...> format, First&& first,
                                               Rest&&... rest) {
    return fail(fmt::format(format, std::forward<First>(first), std::forward<Rest>(rest)...));
}

// The same result with its error as it formats, for callers that only pass it on.
template <class T, class E>
[[nodiscard]] Result<T> error_as_text(Result<T, E> result) {
    return std::move(result).map_error([](const E& error) { return fmt::format("{}", error); });
}

}  // namespace hl

#define HL_JOIN_EXPANDED(a, b) a##b
#define HL_JOIN(a, b) HL_JOIN_EXPANDED(a, b)

// Returns from the calling function when the result is an error: `HL_TRY(file.flush());`
#define HL_TRY(...) HL_TRY_AS(HL_JOIN(hl_result_, __COUNTER__), __VA_ARGS__)
#define HL_TRY_AS(result, ...)                                                                  \
    do {                                                                                        \
        if (auto result = (__VA_ARGS__); !result) return ::hl::fail(std::move(result.error())); \
    } while (false)

// The same, keeping the value: `HL_TRY_ASSIGN(auto text, read_file(path));`
#define HL_TRY_ASSIGN(target, ...) HL_TRY_ASSIGN_AS(HL_JOIN(hl_result_, __COUNTER__), target, __VA_ARGS__)
#define HL_TRY_ASSIGN_AS(result, target, ...)                  \
    auto result = (__VA_ARGS__);                               \
    if (!result) return ::hl::fail(std::move(result.error())); \
    target = std::move(*result)
