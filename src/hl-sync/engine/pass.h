#pragma once

#include "client/client.h"
#include "hl-sync/engine/sync_spec.h"
#include "hl-sync/folder/discovery.h"
#include "hl-sync/report/report.h"

namespace hl::sync {

// One pass: imports the other devices' buckets into the local server, and then copies the server's own into
// this device's staging database, as far as `mode` asks for each. Some peers may fail without failing the
// pass.
//
// The caller stores the report of a pass that succeeds. One that fails after it has found its peers stores
// its own.
[[nodiscard]] Result<SyncReport> run_sync_pass(const client::HlClient& client, const SyncSpec& spec,
                                               SyncMode mode);

[[nodiscard]] PeerReport peer_report(const RemoteDb& db, PeerOutcome outcome,
                                     std::vector<BucketReport> buckets = {});

// The error of a pull in which no peer succeeded.
[[nodiscard]] std::string all_peers_failed(std::size_t attempts, std::string_view last_error);

}  // namespace hl::sync
