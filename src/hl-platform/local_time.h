// The system's time zone. On Linux the variable TZ counts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hl-base/time.h"

namespace hl::platform {

// How many seconds local clocks are ahead of UTC at that instant.
[[nodiscard]] int utc_offset_at(Timestamp time);

[[nodiscard]] CivilTime to_local_time(Timestamp time);

// The instant at which local clocks read `time`. A reading that a change of the clocks skips moves forward by
// the gap; one that occurs twice is the earlier instant. None when there is no such date.
[[nodiscard]] std::optional<Timestamp> from_local_time(const CivilTime& time);

// `format_civil_time` of the local reading.
[[nodiscard]] std::string format_local_time(std::string_view pattern, Timestamp time = Timestamp::now());

}  // namespace hl::platform
