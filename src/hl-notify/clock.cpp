/*
 * Supplies real time, with waits that a stop request cuts short.
 */
#include "hl-notify/clock.h"

#include "hl-platform/local_time.h"

namespace hl::notify {

SystemClock::SystemClock(const std::stop_token& shutdown)
    : shutdown_(shutdown), zone_(platform::utc_offset_at) {}

Duration SystemClock::uptime() const {
    return std::chrono::steady_clock::now().time_since_epoch();
}

bool SystemClock::wait(Duration span) {
    return shutdown_.pause(span.to_chrono());
}

// A full day's wait returns true and starts another; only shutdown ends the loop.
void Clock::wait_for_shutdown() {
    while (wait(std::chrono::hours(24))) {
    }
}

}  // namespace hl::notify
