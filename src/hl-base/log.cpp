/*
 * Keeps one filter and one sink for the whole process and passes records from `Target` to that
 * sink. `enabled` first compares with an atomic upper bound and takes the shared filter lock only
 * if the level may pass. `write` formats the text and then calls the sink under a lock of its own,
 * so records reach it one at a time.
 */
#include "hl-base/log.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace hl::log {
namespace {

struct Logger {
    std::atomic<Level> most_verbose = Level::Off;  // lets most dropped records get by without a lock
    std::shared_mutex filter_mutex;
    Filter filter;
    std::mutex sink_mutex;
    Sink sink;
};

// Created on first use, which the language makes thread-safe for a local static, and never
// deleted.
Logger& logger() {
    static auto* const instance = new Logger;
    return *instance;
}

// "app::store::worker" is looked up whole, then as "app::store", then as "app". "app_lib" has no
// "::", so it falls straight to `filter.level` and never meets a rule for "app".
Level level_for(const Filter& filter, std::string_view target) {
    while (true) {
        if (const auto rule = filter.targets.find(target); rule != filter.targets.end()) return rule->second;
        const auto parent_end = target.rfind("::");
        if (parent_end == std::string_view::npos) return filter.level;
        target = target.substr(0, parent_end);
    }
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
        case Level::Off: break;
    }
    return "OFF";
}

void install(Filter filter, Sink sink) {
    Level most_verbose = filter.level;
    // A target's rule may be more verbose than the default, so the bound must be the maximum of
    // them all; a lower one would drop records that a rule lets through.
    for (const auto& [target, level] : filter.targets) most_verbose = std::max(most_verbose, level);

    // Takes both locks together without risk of deadlock, so filter and sink are replaced as a
    // pair.
    const std::scoped_lock lock(logger().filter_mutex, logger().sink_mutex);
    logger().filter = std::move(filter);
    logger().sink = std::move(sink);
    logger().most_verbose = most_verbose;
}

bool Target::enabled(Level level) const {
    if (level > logger().most_verbose) return false;
    const std::shared_lock lock(logger().filter_mutex);
    return level <= level_for(logger().filter, name_);
}

void Target::write(Level level, fmt::string_view format, fmt::format_args args) const {
    // Formatted before locking, so slow arguments do not hold up other threads. The record only
    // views this string, so a sink that keeps the text must copy it.
    const std::string message = fmt::vformat(format, args);
    const std::lock_guard lock(logger().sink_mutex);
    if (logger().sink) logger().sink({level, name_, message});
}

}  // namespace hl::log
