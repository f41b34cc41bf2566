#include "hl-platform/local_time.h"

namespace hl::platform {

using namespace std::chrono_literals;

CivilTime to_local_time(Timestamp time) {
    return time.to_civil(utc_offset_at(time));
}

std::optional<Timestamp> from_local_time(const CivilTime& time) {
    const auto as_utc = Timestamp::from_civil(time);
    if (!as_utc) return std::nullopt;
    // The offset from before a nearby change of the clocks gives the earlier of two instants, and carries a
    // skipped reading across the gap. It is wrong only for a reading that lies after the change.
    const int before = utc_offset_at(*as_utc - 24h);
    const Timestamp early = *as_utc - std::chrono::seconds(before);
    const int after = utc_offset_at(early);
    const Timestamp late = *as_utc - std::chrono::seconds(after);
    return utc_offset_at(late) == after ? late : early;
}

std::string format_local_time(std::string_view pattern, Timestamp time) {
    const int offset = utc_offset_at(time);
    return format_civil_time(pattern, time.to_civil(offset), offset);
}

}  // namespace hl::platform
