#include <cstdlib>
#include <span>

#include "hl-desktop/run_app.h"
#include "hl-platform/environment.h"
#include "hl-platform/process.h"

#ifdef HL_GUI
#include "hl-desktop/ui/run_gui.h"
const hl::desktop::GraphicalModes kGraphicalModes = hl::desktop::run_gui;
#else
const hl::desktop::GraphicalModes kGraphicalModes;
#endif

int main(int argc, char** argv) {
    hl::platform::prepare_process();
    const auto arguments = hl::platform::command_line_arguments(argc, argv);
    const auto args = hl::desktop::parse_cli_args(std::span(arguments).subspan(1));
    if (!args) return hl::program::report(args.error());
    // Static destructors would pull things away from under a query that the server has left running.
    std::_Exit(hl::desktop::run_app(*args, kGraphicalModes));
}
