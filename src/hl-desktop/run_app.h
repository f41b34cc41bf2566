// The life of the desktop program once its command line is settled.
#pragma once

#include <functional>

#include "hl-desktop/cli_args.h"

namespace hl::desktop {

// Runs window mode, or mini mode when `args.mini` is set, on the main thread and gives the exit code. The
// profile is published and the log is set up by then. It loads the configuration and prepares the server
// itself.
using GraphicalModes = std::function<int(const CliArgs& args)>;

// Gives the process's exit code. `graphical_modes` is empty in a build without them.
[[nodiscard]] int run_app(const CliArgs& args, const GraphicalModes& graphical_modes);

}  // namespace hl::desktop
