/*
 * Looks the interval up afresh at each call, so an assignment to TIMEINTERVAL changes what later
 * reads cover; a missing name, a value that is no string and text that does not parse all give a
 * TimeIntervalError.
 */
#include "hl-query/environment.h"

#include "hl-query/syntax.h"

namespace hl::query {

QueryResult<TimeInterval> get_timeinterval(const VarEnv& variables) {
    const auto binding = variables.find(kIntervalVariable);
    if (binding == variables.end()) {
        return failure(FailureKind::TimeIntervalError, "TIMEINTERVAL not defined!");
    }
    const std::string* text = binding->second.as_string();
    if (text == nullptr) {
        return failure(FailureKind::TimeIntervalError, "TIMEINTERVAL is not of type string!");
    }
    const auto interval = parse_time_interval(*text);
    if (!interval) return failure(FailureKind::TimeIntervalError, "Failed to parse TIMEINTERVAL: {}", *text);
    return *interval;
}

}  // namespace hl::query
