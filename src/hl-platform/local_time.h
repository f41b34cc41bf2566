// The system's time zone. On Linux the variable TZ counts.
#pragma once

#include <string>
#include <string_view>

#include "hl-base/time.h"

namespace hl::platform {

// How many seconds local clocks are ahead of UTC at that instant.
[[nodiscard]] int utc_offset_at(Timestamp time);

// `format_civil_time` of the local reading.
[[nodiscard]] std::string format_local_time(std::string_view pattern, Timestamp time = Timestamp::now());

}  // namespace hl::platform
