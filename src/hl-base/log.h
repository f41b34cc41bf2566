// The log facade. Code logs through a `Target`; the program decides where that goes by installing a `Sink`.
//
//     constexpr log::Target kLog{"hl_datastore::worker"};
//     kLog.warn("Error closing database: {}", error);
#pragma once

#include <fmt/format.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace hl::log {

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

    // A record that the filter drops is never formatted.
    template <class... Args>
    void log(Level level, fmt::format_string<Args...> format, Args&&... args) const {
        if (enabled(level)) write(level, format, fmt::make_format_args(args...));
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
    void write(Level level, fmt::string_view format, fmt::format_args args) const;

    std::string_view name_;
};

}  // namespace hl::log
