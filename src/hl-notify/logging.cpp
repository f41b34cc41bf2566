#include "hl-notify/logging.h"

#include <memory>

#include "hl-base/log.h"
#include "hl-platform/console.h"
#include "hl-platform/file_system.h"
#include "hl-program/log_files.h"
#include "hl-program/profile.h"

namespace hl::notify {
namespace {

constexpr log::Target kLoggingLog{"hl_notify::logging"};

std::string format_log_line(const log::Record& record) {
    return fmt::format("[{} {} {}] {}", program::log_time_stamp(), log::level_name(record.level),
                       record.target, record.message);
}

log::Sink sink_into(platform::File file) {
    return [file = std::make_shared<platform::File>(std::move(file))](const log::Record& record) {
        const std::string line = format_log_line(record);
        platform::write_line(platform::Stream::Err, line);
        if (const auto written = file->write_all(line + '\n'); !written) {
            platform::print_error_line("Error writing to the log file: {}", written.error());
        }
    };
}

}  // namespace

NotifyResult<> setup_logging(bool verbose) {
    const auto folder = program::log_dir(program::kAppDirName, "hl-notify");
    if (!folder) return fail("Failed to get local data dir");
    HL_TRY(platform::create_folders(*folder));

    const std::filesystem::path path = *folder / "hl-notify.log";
    HL_TRY(program::rotate_log_file(path));
    HL_TRY_ASSIGN(auto file, platform::File::open(path, platform::OpenMode::Append));

    log::install({.level = verbose ? log::Level::Debug : log::Level::Info}, sink_into(std::move(file)));
    kLoggingLog.info("Logging initialized (log file: {})", path);
    return {};
}

}  // namespace hl::notify
