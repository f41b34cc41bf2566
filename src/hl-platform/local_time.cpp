#include "hl-platform/local_time.h"

namespace hl::platform {

std::string format_local_time(std::string_view pattern, Timestamp time) {
    const int offset = utc_offset_at(time);
    return format_civil_time(pattern, time.to_civil(offset), offset);
}

}  // namespace hl::platform
