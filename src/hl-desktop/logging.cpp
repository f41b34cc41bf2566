#include "hl-desktop/logging.h"

#include <memory>

#include "hl-platform/environment.h"
#include "hl-program/log_files.h"

namespace hl::desktop {
namespace {

using log::Level;

constexpr log::Target kLog{"hl_desktop_lib::logging"};

// Nothing below info ever goes into the file, whichever variable is set. A warning about the server's own
// file, such as a key that is not read, is kept without `--verbose`: a server started at login has no
// console. So is a warning of the store about the history that it holds, such as a stored event that cannot
// be read and is left out of an answer: it is all that tells the user why part of a day is missing.
log::Filter level_rules() {
    const bool detailed = platform::get_env("HL_TRACE") || platform::get_env(kDebugVariable);
    return {.level = detailed ? Level::Info : Level::Error,
            .targets = {{"hl_desktop_lib", Level::Info},
                        {"hl_desktop", Level::Info},
                        {"hl_server::config", Level::Warn},
                        {"hl_datastore::datastore", Level::Warn}}};
}

}  // namespace

platform::IoResult<RotatingLog> RotatingLog::open(std::filesystem::path path, std::uint64_t limit) {
    RotatingLog log(std::move(path), limit);
    HL_TRY(log.reopen());
    return log;
}

platform::IoResult<> RotatingLog::append(std::string_view line) {
    if (!file_) HL_TRY(reopen());
    HL_TRY(file_->write_all(line));
    size_ += line.size();
    if (size_ <= limit_) return {};

    file_.reset();
    auto rotated = program::rotate_log_file(path_, limit_);
    HL_TRY(reopen());
    return rotated;
}

platform::IoResult<> RotatingLog::reopen() {
    HL_TRY_ASSIGN(auto file, platform::File::open(path_, platform::OpenMode::Append));
    HL_TRY_ASSIGN(size_, file.size());
    file_ = std::move(file);
    return {};
}

platform::IoResult<> init_logging(const std::filesystem::path& file) {
    HL_TRY_ASSIGN(auto opened, RotatingLog::open(file, program::kMaxLogSize));
    log::install(level_rules(),
                 [out = std::make_shared<RotatingLog>(std::move(opened))](const log::Record& record) {
                     // The log is where a failure would be told, so its own failure has nowhere to go.
                     static_cast<void>(out->append(fmt::format("[{}][{}][{}] {}\n", program::log_time_stamp(),
                                                               program::colored_level_name(record.level),
                                                               record.target, record.message)));
                 });
    kLog.info("Logging initialized");
    return {};
}

}  // namespace hl::desktop
