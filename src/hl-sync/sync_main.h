#pragma once

#include "hl-sync/command_line.h"

namespace hl::sync {

// Sets the process up (its profile, its log, its client of the server) and runs the one command. A bad
// profile name is a fatal stop.
[[nodiscard]] Result<> sync_main(const Opts& opts);

}  // namespace hl::sync
