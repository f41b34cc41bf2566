/*
 * Writes the log of a console module to standard output and to a file, and sends fatal stops
 * through it as well. `start_file_logging` opens the file first, so a failure there leaves no log
 * installed. It then installs one sink for both outputs and sets the fatal reporter last, when
 * there is a log to receive its message.
 */
#include "hl-server/logging.h"

#include <memory>
#include <thread>

#include "hl-base/log.h"
#include "hl-base/text.h"
#include "hl-platform/console.h"
#include "hl-platform/environment.h"
#include "hl-platform/file.h"
#include "hl-platform/local_time.h"
#include "hl-program/fatal.h"
#include "hl-program/log_files.h"
#include "hl-program/profile.h"
#include "hl-server/dirs.h"

namespace hl::server {
namespace {

using log::Level;

constexpr log::Target kFatalLog{"panic"};

// Upper and lower case are alike. An unset variable or a word that names no level, such as "off",
// gives the fallback, so the variable cannot silence the log.
Level chosen_level(Level fallback) {
    const std::string wanted = platform::get_env("LOG_LEVEL").value_or("");
    for (const Level level : {Level::Trace, Level::Debug, Level::Info, Level::Warn, Level::Error}) {
        if (equals_ignoring_ascii_case(wanted, log::level_name(level))) return level;
    }
    return fallback;
}

// The time has hyphens where colons would be usual, because Windows allows no colon in a file
// name.
std::string log_file_name(std::string_view module, std::string_view profile) {
    return fmt::format("{}{}_{}.log", module, uses_legacy_testing_names(profile) ? "-testing" : "",
                       platform::format_local_time("%Y-%m-%dT%H-%M-%S%z"));
}

// The level comes as text because the console gets it coloured and the file plain.
std::string render_log_line(std::string_view level, const log::Record& record) {
    return fmt::format("[{}][{}][{}]: {}\n", program::log_time_stamp(), level, record.target, record.message);
}

void log_fatal_stops() {
    // The thread's id is taken now, not at the stop: whichever thread sets the reporter is the one
    // called "main".
    program::set_fatal_reporter(
        [main_thread = std::this_thread::get_id()](std::string_view, std::string_view message,
                                                   const std::source_location& where) {
            kFatalLog.error("thread '{}' panicked at '{}': {}:{}\n  in {}",
                            std::this_thread::get_id() == main_thread ? "main" : "<unnamed>",
                            log::Lines{message}, where.file_name(), where.line(), where.function_name());
        });
}

}  // namespace

Result<> start_file_logging(std::string_view module, std::string_view profile, bool verbose) {
    const auto folder = module_log_dir(module);
    if (!folder) program::fatal_stop("Unable to get log dir to store logs in");
    // Names differ by the second, so two starts within one second share a file; appending keeps
    // the lines of both.
    HL_TRY_ASSIGN(auto opened,
                  platform::File::open(*folder / log_file_name(module, profile), platform::OpenMode::Append)
                      .map_error(&platform::IoError::text));
    platform::enable_colors(platform::Stream::Out);

    const bool detailed = verbose || profile == program::kTestingProfile;
    // The sink owns a share of the file, which therefore stays open after this function returns.
    const auto file = std::make_shared<platform::File>(std::move(opened));
    log::install(
        {.level = chosen_level(detailed ? Level::Debug : Level::Info)}, [file](const log::Record& record) {
            // A closed pipe or a full disk is no reason to stop the work, nor the other output.
            static_cast<void>(platform::write_stream(
                platform::Stream::Out, render_log_line(program::colored_level_name(record.level), record)));
            static_cast<void>(file->write_all(render_log_line(log::level_name(record.level), record)));
        });
    log_fatal_stops();
    return {};
}

}  // namespace hl::server
