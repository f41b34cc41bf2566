// The report of the latest pass, kept for `status`: in HL_SYNC_LAST_REPORT, else beside the server's data.
#pragma once

#include <optional>

#include "hl-base/result.h"
#include "hl-sync/report/report.h"

namespace hl::sync {

// Replaces the file in one step. A failure is only logged: it is no reason to stop syncing.
void persist_last_report(const SyncReport& report);

// None when there is no file.
[[nodiscard]] Result<std::optional<SyncReport>> load_last_report();

}  // namespace hl::sync
