// A report as it is stored.
#pragma once

#include <string>
#include <string_view>

#include "hl-base/json_reader.h"
#include "hl-base/result.h"
#include "hl-sync/report/report.h"

namespace hl::sync {

// Indented, without a final line feed. Fails when a peer's path is not valid Unicode.
[[nodiscard]] Result<std::string> serialize_sync_report(const SyncReport& report);

[[nodiscard]] Result<SyncReport, json::Error> parse_sync_report(std::string_view text);

}  // namespace hl::sync
