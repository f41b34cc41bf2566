#include "hl-notify/clock.h"

#include <condition_variable>
#include <mutex>

#include "hl-platform/local_time.h"

namespace hl::notify {

SystemClock::SystemClock(std::stop_token shutdown)
    : shutdown_(std::move(shutdown)), zone_(platform::utc_offset_at) {}

Duration SystemClock::uptime() const {
    return std::chrono::steady_clock::now().time_since_epoch();
}

bool SystemClock::wait(Duration span) {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait_for(lock, shutdown_, span.to_chrono(), [] { return false; });
    return !shutdown_.stop_requested();
}

void Clock::wait_for_shutdown() {
    while (wait(std::chrono::hours(24))) {
    }
}

}  // namespace hl::notify
