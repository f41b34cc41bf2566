// A report as people read it.
#pragma once

#include <string>

#include "hl-sync/report/report.h"

namespace hl::sync {

// For the log: "Pushed 12 new events across 2 bucket(s)", followed by the warnings. The program's own text,
// which may be shown as `log::Lines`.
[[nodiscard]] std::string format_pass_summary(const SyncReport& report);

// ", 2 replaced, 1 removed" after a count of new events, or nothing when there were no such edits.
[[nodiscard]] std::string describe_edits(EditCounts edits);

// The "Last pass" block of `status`. Every line ends with a line feed.
[[nodiscard]] std::string render_last_pass(const SyncReport& report);

}  // namespace hl::sync
