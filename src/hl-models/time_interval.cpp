/*
 * Parses, formats and unites pairs of timestamps. The JSON reader builds on `parse_time_interval`,
 * so a body accepts exactly the texts which that function accepts, and it adds the warning and the
 * error message on failure.
 */
#include "hl-models/time_interval.h"

#include <algorithm>

#include "hl-base/log.h"
#include "hl-base/text.h"

namespace hl {
namespace {

constexpr log::Target kLog{"hl_models::timeinterval"};

constexpr std::string_view kExpected =
    "an string in ISO timeinterval format (such as 2000-01-01T00:00:00+01:00/2001-02-02T01:01:01+01:00)";

}  // namespace

std::optional<TimeInterval> parse_time_interval(std::string_view text) {
    const auto halves = split(text, "/");
    // Exactly two parts are needed, so a further "/" at the end is refused even after two good
    // timestamps.
    if (halves.size() != 2) return std::nullopt;
    const auto start = parse_timestamp_strict(halves[0]);
    const auto end = parse_timestamp_strict(halves[1]);
    if (!start || !end) return std::nullopt;
    return TimeInterval{*start, *end};
}

std::string format_time_interval(const TimeInterval& interval) {
    return format_timestamp_rfc3339(interval.start) + "/" + format_timestamp_rfc3339(interval.end);
}

bool read(record::Source& in, TimeInterval& interval) {
    std::string_view text;
    if (!read_text(in, text, kExpected)) return false;
    const auto parsed = parse_time_interval(text);
    if (!parsed) {
        kLog.warn("ParseError");
        return in.invalid_value({.kind = json::Kind::String, .text = text}, kExpected);
    }
    // Assigned only after a successful parse, so a refusal leaves the caller's interval as it was.
    interval = *parsed;
    return true;
}

std::optional<TimeInterval> time_interval_union(const TimeInterval& a, const TimeInterval& b) {
    // Strict comparisons let intervals that share just an endpoint unite: 0 to 1 s and 1 to 2 s
    // give 0 to 2 s. The test presumes that each start is not after its own end.
    if (b.start > a.end || a.start > b.end) return std::nullopt;
    return TimeInterval{std::min(a.start, b.start), std::max(a.end, b.end)};
}

}  // namespace hl
