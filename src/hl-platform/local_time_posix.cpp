#include "hl-platform/local_time.h"

#include <ctime>
#include <mutex>

namespace hl::platform {

int utc_offset_at(Timestamp time) {
    // The C library has its own lock for this, but one that ThreadSanitizer cannot see.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    // localtime_r alone would keep the zone that it found first, however far a laptop travels.
    ::tzset();
    const std::time_t seconds = time.unix_seconds();
    std::tm local{};
    return ::localtime_r(&seconds, &local) ? static_cast<int>(local.tm_gmtoff) : 0;
}

}  // namespace hl::platform
