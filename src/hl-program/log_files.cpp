#include "hl-program/log_files.h"

#include <algorithm>
#include <functional>
#include <ranges>
#include <vector>

#include "hl-platform/file_system.h"
#include "hl-platform/known_folders.h"
#include "hl-platform/local_time.h"

namespace hl::program {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRotatedLogsKept = 5;

struct RotatedLog {
    fs::file_time_type written;
    fs::path path;

    auto operator<=>(const RotatedLog&) const = default;
};

// Newest first.
platform::IoResult<std::vector<RotatedLog>> select_rotated_logs(const fs::path& folder,
                                                                const std::string& stem) {
    HL_TRY_ASSIGN(const auto entries, platform::list_folder(folder));
    std::vector<RotatedLog> logs;
    for (const fs::path& entry : entries) {
        const std::string name = platform::path_display(entry.filename());
        if (!name.starts_with(stem + ".") || !name.ends_with(".log") || name == stem + ".log") continue;
        std::error_code error;
        const auto written = fs::last_write_time(entry, error);
        if (!error) logs.push_back({written, entry});
    }
    std::ranges::sort(logs, std::greater());
    return logs;
}

int color_code(log::Level level) {
    switch (level) {
        case log::Level::Error: return 31;
        case log::Level::Warn: return 33;
        case log::Level::Info: return 32;
        default: return 37;
    }
}

}  // namespace

std::optional<fs::path> log_dir(std::string_view app_dir, std::string_view module) {
    const auto root = platform::local_app_data_folder();
    if (!root) return std::nullopt;
    return *root / app_dir / "Logs" / module;
}

platform::IoResult<> rotate_log_file(const fs::path& file, std::uint64_t limit) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error || size <= limit) return {};

    const fs::path folder = file.parent_path();
    const std::string stem = platform::path_display(file.stem());
    const std::string name = fmt::format("{}.{}.log", stem, platform::format_local_time("%Y-%m-%d_%H-%M-%S"));
    HL_TRY(platform::rename_path(file, folder / platform::path_from_utf8(name)));

    HL_TRY_ASSIGN(const auto rotated, select_rotated_logs(folder, stem));
    for (const auto& old : rotated | std::views::drop(kRotatedLogsKept))
        HL_TRY(platform::remove_file(old.path));
    return {};
}

std::string log_time_stamp() {
    return platform::format_local_time("%Y-%m-%d %H:%M:%S");
}

std::string colored_level_name(log::Level level) {
    return fmt::format("\x1b[{}m{}\x1b[0m", color_code(level), log::level_name(level));
}

}  // namespace hl::program
