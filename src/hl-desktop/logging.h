// The desktop logs to one file and never to a console.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "hl-base/log.h"
#include "hl-platform/file.h"

namespace hl::desktop {

inline constexpr log::Target kDesktopLog{"hl_desktop_lib"};

// Set by --verbose, and so inherited by the modules.
inline constexpr std::string_view kDebugVariable = "HL_DEBUG";

// A log file that is rotated right after the line that takes it past `limit` bytes. One thread at a time.
class RotatingLog {
public:
    [[nodiscard]] static platform::IoResult<RotatingLog> open(std::filesystem::path path,
                                                              std::uint64_t limit);

    // After a failed rotation the file grows on, and the next line tries again.
    [[nodiscard]] platform::IoResult<> append(std::string_view line);

private:
    RotatingLog(std::filesystem::path path, std::uint64_t limit) : path_(std::move(path)), limit_(limit) {}

    platform::IoResult<> reopen();

    std::filesystem::path path_;
    std::uint64_t limit_;
    std::optional<platform::File> file_;
    std::uint64_t size_ = 0;
};

// Installs the process's log. The desktop's own records pass from info up; the server's only when they are
// errors, unless HL_DEBUG or HL_TRACE is set.
[[nodiscard]] platform::IoResult<> init_logging(const std::filesystem::path& file);

}  // namespace hl::desktop
