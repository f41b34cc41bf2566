#pragma once

#include "hl-desktop/cli_args.h"
#include "hl-desktop/shell/context/app_context.h"

namespace hl::desktop {

// Window mode, or mini mode when `args.mini` is set, on Qt. Gives the exit code.
[[nodiscard]] int run_gui(const CliArgs& args);

// The same for a program with other settings than this build's.
[[nodiscard]] int run_gui_with(const CliArgs& args, const AppContext& context);

}  // namespace hl::desktop
