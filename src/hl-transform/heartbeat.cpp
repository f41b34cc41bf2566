/*
 * Decides whether a heartbeat continues the last event and, if so, builds the event that spans
 * both. The checks run from data to start to pulsetime to length, and the first that fails logs
 * its reason at debug level and ends the call without a result.
 */
#include "hl-transform/heartbeat.h"

#include <algorithm>
#include <cmath>

#include "hl-base/log.h"

namespace hl::transform {
namespace {

constexpr log::Target kLog{"hl_transform::heartbeat"};

// NaN counts as no pulsetime at all. Seconds beyond what a Duration can hold go to the limit on
// their side, so 1e300 becomes the maximum.
Duration pulse_span(double seconds) {
    if (std::isnan(seconds)) return {};
    return duration_from_seconds(seconds).value_or(seconds > 0 ? Duration::max() : Duration::min());
}

std::nullopt_t refuse(std::string_view reason) {
    kLog.debug("{}", reason);
    return std::nullopt;
}

}  // namespace

std::optional<Event> merge_heartbeat(const Event& last_event, const Event& heartbeat, double pulsetime) {
    if (last_event.data != heartbeat.data) return refuse("Can't merge, data is different");
    if (last_event.timestamp > heartbeat.timestamp) {
        return refuse("Can't merge, last event timestamp is after heartbeat timestamp");
    }
    const Timestamp last_end = event_end_time(last_event);
    if (heartbeat.timestamp > last_end + pulse_span(pulsetime)) {
        return refuse("Can't merge, heartbeat timestamp is after last event endtime");
    }

    // The later of the two ends counts, so a heartbeat 12..15 inside 10..20 does not shorten the
    // event.
    const auto nanos = std::max(last_end, event_end_time(heartbeat)).nanos_since(last_event.timestamp);
    if (!nanos) return refuse("Merging heartbeats would overflow the duration, refusing to merge!");
    // Reached when the last event itself has a negative length: 10..8 and 10..9 would give -1 s.
    if (*nanos < 0)
        return refuse("Merging heartbeats would result in a negative duration, refusing to merge!");
    return Event{
        .timestamp = last_event.timestamp, .duration = Duration::from_nanos(*nanos), .data = last_event.data};
}

}  // namespace hl::transform
