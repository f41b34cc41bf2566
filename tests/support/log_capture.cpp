/*
 * Installs a log sink that formats each record into a list, and answers questions about that list
 * under its mutex. Each new line signals a condition variable, on which a waiting test sleeps.
 */
#include "support/log_capture.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "hl-base/log.h"
#include "hl-base/text.h"

namespace hl::test {

struct LogCapture::Lines {
    std::mutex mutex;
    std::condition_variable grown;
    std::vector<std::string> all;

    // The caller must hold the mutex. Locking here would deadlock, as both callers already have
    // it.
    [[nodiscard]] std::size_t count(std::string_view text) const {
        return static_cast<std::size_t>(
            std::ranges::count_if(all, [&](const auto& line) { return contains(line, text); }));
    }
};

LogCapture::LogCapture() : lines_(std::make_shared<Lines>()) {
    // The sink owns a share of the list, which therefore lives as long as the sink does, even
    // beyond this object.
    log::install({.level = log::Level::Trace}, [lines = lines_](const log::Record& record) {
        const std::lock_guard lock(lines->mutex);
        lines->all.push_back(
            fmt::format("{} {}: {}", log::level_name(record.level), record.target, record.message));
        lines->grown.notify_all();
    });
}

LogCapture::~LogCapture() {
    log::install({}, nullptr);
}

std::vector<std::string> LogCapture::lines() const {
    const std::lock_guard lock(lines_->mutex);
    return lines_->all;
}

std::size_t LogCapture::count(std::string_view text) const {
    const std::lock_guard lock(lines_->mutex);
    return lines_->count(text);
}

bool LogCapture::wait_for(std::string_view text) const {
    std::unique_lock lock(lines_->mutex);
    // The condition is tested before the first sleep, so a line logged earlier counts too.
    return lines_->grown.wait_for(lock, std::chrono::seconds(30), [&] { return lines_->count(text) > 0; });
}

}  // namespace hl::test
