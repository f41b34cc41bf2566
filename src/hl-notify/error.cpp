/*
 * Builds failures that carry what led to them, the nearest cause first, and lays them out as the
 * text printed at the end.
 */
#include "hl-notify/error.h"

#include "hl-base/log.h"

namespace hl::notify {

// The message already includes the cause, which is also listed on its own for the report.
Error::Error(const client::ClientError& error) : Error(error.text_with_cause()) {
    if (!error.cause.empty()) causes.push_back(escaped_controls(error.cause));
}

Error Error::within(std::string_view context) const {
    // Only the context is escaped here; the old message and its causes already were, and are moved
    // along as they stand.
    Error outer(context);
    outer.causes = causes;
    outer.causes.insert(outer.causes.begin(), message);
    return outer;
}

std::string Error::report() const {
    std::string text = log::format_escaped("Error: {}", log::Lines{message});
    if (!causes.empty()) text += "\n\nCaused by:";
    // A single cause is just indented. Several are numbered from 0, right-aligned in five columns,
    // as in "    0: …".
    for (std::size_t i = 0; i < causes.size(); ++i) {
        const log::Lines cause{causes[i]};
        text += causes.size() == 1 ? log::format_escaped("\n    {}", cause)
                                   : log::format_escaped("\n{:5}: {}", i, cause);
    }
    return text;
}

}  // namespace hl::notify
