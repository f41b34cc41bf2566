// The log of a console module: standard output in colour, and a new file for each run.
#pragma once

#include <string_view>

#include "hl-base/result.h"

namespace hl::server {

// Installs the process's log, at the level in LOG_LEVEL, else debug when `verbose` or testing, else info.
// From then on a fatal stop is logged under the target "panic". Call it on the main thread, after
// `set_profile`. Fails when the file cannot be opened; a log folder that cannot be had is a fatal stop.
[[nodiscard]] Result<> start_file_logging(std::string_view module, std::string_view profile, bool verbose);

}  // namespace hl::server
