// The log facade. Code logs through a `Target`; the program decides where that goes by installing a `Sink`.
//
//     constexpr log::Target kLog{"hl_datastore::worker"};
//     kLog.warn("Error closing database: {}", error);
//
// What a record, a line on standard error or a line of `hl-sync status` shows keeps one rule: text that
// comes from outside (a value or a line of a file, a name, a header, a peer's folder) is escaped, so that it
// cannot end a line and forge one of its own, nor steer a terminal; the line breaks that the program or its
// parser writes stay line breaks. So a format's own text stays as it is and every argument is escaped, unless
// the argument is `Lines`: text that the program wrote over lines of its own, which escaped what it quotes as
// it put it in, with `format_escaped`.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

#include "hl-base/text.h"

namespace hl::log {

// Text of the program's own lines, such as a parser's diagram or a warning of two lines, whose quotes from
// outside were escaped as they were put in. As an argument its line feeds are kept, and every other control
// character is escaped all the same, so that marking text wrongly can break a line at worst. The text must
// outlive the call that it is handed to.
struct Lines {
    std::string_view text;
};

namespace detail {

// An argument of a record, which may be text from anywhere: a request, a file, a peer.
template <class T>
struct Shown {
    std::conditional_t<std::is_same_v<T, std::string_view>, T, const T&> value;
};

// Numbers cannot break a line, and a width or precision taken from an argument must stay a number.
template <class T>
decltype(auto) shown(const T& value) {
    if constexpr ((std::is_arithmetic_v<T> && !std::is_same_v<T, char>) || std::is_same_v<T, Lines>) {
        return value;
    } else if constexpr (std::is_array_v<T>) {
        return Shown<std::string_view>{std::string_view(value)};
    } else {
        return Shown<T>{value};
    }
}

}  // namespace detail

enum class Level { Off, Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG" or "TRACE".
[[nodiscard]] std::string_view level_name(Level level);

struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
};

// The least severe level that is logged. A target without a rule takes the rule of the nearest target above
// it ("a::b::c", then "a::b", then "a"), and at last `level`.
struct Filter {
    Level level = Level::Off;
    std::map<std::string, Level, std::less<>> targets;
};

// Is called for one record at a time, on the thread that logs it. It must not log.
using Sink = std::function<void(const Record&)>;

// Replaces the process's filter and sink. Until the first call nothing is logged. The sink is not destroyed
// at exit, so that threads may log to the very end.
void install(Filter filter, Sink sink);

class Target {
public:
    constexpr explicit Target(std::string_view name) : name_(name) {}

    [[nodiscard]] bool enabled(Level level) const;
    [[nodiscard]] constexpr std::string_view name() const { return name_; }

    // A record that the filter drops is never formatted.
    template <class... Args>
    void log(Level level, fmt::format_string<Args...> format, Args&&... args) const {
        if (enabled(level)) write_shown(level, format, detail::shown(args)...);
    }
    template <class... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) const {
        log(Level::Error, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void warn(fmt::format_string<Args...> format, Args&&... args) const {
        log(Level::Warn, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void info(fmt::format_string<Args...> format, Args&&... args) const {
        log(Level::Info, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args) const {
        log(Level::Debug, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void trace(fmt::format_string<Args...> format, Args&&... args) const {
        log(Level::Trace, format, std::forward<Args>(args)...);
    }

private:
    template <class... Shown>
    void write_shown(Level level, fmt::string_view format, const Shown&... shown) const {
        write(level, format, fmt::make_format_args(shown...));
    }

    void write(Level level, fmt::string_view format, fmt::format_args args) const;

    std::string_view name_;
};

namespace detail {

template <class... Shown>
std::string format_shown(fmt::string_view format, const Shown&... shown) {
    return fmt::vformat(format, fmt::make_format_args(shown...));
}

}  // namespace detail

// The text of a record: the arguments escaped as a record escapes them, for other lines that may carry text
// from anywhere, such as those on standard error. The result is the program's own text, which may be handed
// on as `Lines`.
template <class... Args>
[[nodiscard]] std::string format_escaped(fmt::format_string<Args...> format, Args&&... args) {
    return detail::format_shown(format, detail::shown(args)...);
}

}  // namespace hl::log

template <class T>
struct fmt::formatter<hl::log::detail::Shown<T>> {
    constexpr auto parse(fmt::format_parse_context& context) { return inner.parse(context); }

    auto format(const hl::log::detail::Shown<T>& shown, fmt::format_context& context) const {
        fmt::memory_buffer written;
        fmt::format_context inner_context(fmt::appender(written), context.args(), context.locale());
        inner.format(shown.value, inner_context);
        const std::string escaped = hl::escaped_controls({written.data(), written.size()});
        return std::ranges::copy(escaped, context.out()).out;
    }

    mutable fmt::formatter<T> inner;  // some formatters change as they write
};

template <>
struct fmt::formatter<hl::log::Lines> : fmt::formatter<fmt::string_view> {
    auto format(const hl::log::Lines& lines, fmt::format_context& context) const {
        return fmt::formatter<fmt::string_view>::format(hl::escaped_controls(lines.text, hl::LineFeeds::Kept),
                                                        context);
    }
};
