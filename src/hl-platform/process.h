// This process, and what makes a file a program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "hl-platform/io_error.h"

namespace hl::platform {

// The first call of every `main`. From then on a write to a closed pipe or socket is an error instead of the
// end of the process, a Windows program without a console of its own writes to that of its parent, and what
// the C library writes to the standard streams ends its lines with a bare line feed there too.
void prepare_process();

[[nodiscard]] std::uint32_t process_id();

[[nodiscard]] IoResult<std::filesystem::path> current_executable();

// ".exe" on Windows, nothing elsewhere.
[[nodiscard]] std::string_view executable_suffix();

// Whether the path leads to a file that the system would run: by its suffix on Windows, by an execute bit
// elsewhere.
[[nodiscard]] bool is_program(const std::filesystem::path& path);

}  // namespace hl::platform
