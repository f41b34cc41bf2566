// Logging what anyone may send, as often as they like: a web page that loops its requests, or one request
// with a header of many kilobytes, must not fill the disk with lines about it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/log.h"
#include "hl-base/time.h"

namespace hl::log {

// At most the first `limit` bytes of `text`, cut where a character begins, with "…" and the whole length
// after a cut. The rest of a long value says little that its start does not.
[[nodiscard]] std::string quoted_part(std::string_view text, std::size_t limit = 200);

// Lines of one kind, such as refusals: the first is logged, and after it one per `spacing` at most. The next
// line that is logged, or the end of the log, tells how many went unlogged in between. Any thread may log.
class SpacedLog {
public:
    // A time that only goes forward; a test passes its own.
    using Uptime = std::function<Duration()>;

    SpacedLog(Target target, Level level, std::string_view unlogged_noun, Uptime uptime = steady_uptime,
              Duration spacing = std::chrono::minutes(1));
    ~SpacedLog() { log_unlogged(); }
    SpacedLog(const SpacedLog&) = delete;
    SpacedLog& operator=(const SpacedLog&) = delete;

    template <class... Args>
    void log(fmt::format_string<Args...> format, Args&&... args) {
        if (!target_.enabled(level_)) return;
        const std::lock_guard lock(mutex_);
        if (!is_due()) return;
        log_unlogged();
        target_.log(level_, format, std::forward<Args>(args)...);
    }

    // Tells now how many went unlogged, as the end of the log would.
    void flush();

    static Duration steady_uptime();

private:
    // Counts the line when it is not.
    bool is_due();
    void log_unlogged();

    const Target target_;
    const Level level_;
    const std::string unlogged_noun_;
    const Uptime uptime_;
    const Duration spacing_;
    std::mutex mutex_;
    std::optional<Duration> last_logged_;
    std::uint64_t unlogged_ = 0;
};

}  // namespace hl::log
