#include "hl-platform/local_time.h"

#include <algorithm>

#include "hl-platform/system_win32.h"

namespace hl::platform {

int utc_offset_at(Timestamp time) {
    // The system's calendar ends much sooner than ours.
    const CivilTime civil = time.to_civil();
    const CivilTime utc{.year = std::clamp(civil.year, 1604, 30000),
                        .month = civil.month,
                        .day = civil.day,
                        .hour = civil.hour,
                        .minute = civil.minute};
    const SYSTEMTIME system{.wYear = static_cast<WORD>(utc.year),
                            .wMonth = static_cast<WORD>(utc.month),
                            .wDay = static_cast<WORD>(utc.day),
                            .wHour = static_cast<WORD>(utc.hour),
                            .wMinute = static_cast<WORD>(utc.minute)};
    SYSTEMTIME local{};
    TIME_ZONE_INFORMATION rules{};
    if (!::GetTimeZoneInformationForYear(system.wYear, nullptr, &rules) ||
        !::SystemTimeToTzSpecificLocalTime(&rules, &system, &local)) {
        return 0;
    }
    const auto instant = Timestamp::from_civil(utc);
    const auto reading =
        Timestamp::from_civil({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute});
    return instant && reading ? static_cast<int>((*reading - *instant).whole_seconds()) : 0;
}

}  // namespace hl::platform
