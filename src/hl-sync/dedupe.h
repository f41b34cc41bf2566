#pragma once

#include "client/client.h"
#include "hl-sync/command_line.h"

namespace hl::sync {

// The `dedupe` command: of events with the same start, duration and data in an imported bucket it keeps the
// one that came first. Any client may name a bucket like an imported one, so it deletes only from buckets
// that are `requested`.
[[nodiscard]] Result<> dedupe_synced_buckets(const client::HlClient& client, const NameList& requested,
                                             bool dry_run);

}  // namespace hl::sync
