// The environment and the command line of this process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl::platform {

// None when the variable is not set or its value is not valid Unicode. An empty value is a value.
[[nodiscard]] std::optional<std::string> get_env(std::string_view name);

// The value whatever it holds; none only when the variable is not set.
[[nodiscard]] std::optional<std::filesystem::path> get_env_path(std::string_view name);

// Children started later inherit the change. Not safe while another thread reads the environment.
void set_env(std::string_view name, std::string_view value);
void unset_env(std::string_view name);

// The folders in PATH, in order, without the empty entries.
[[nodiscard]] std::vector<std::filesystem::path> search_path();

// The arguments of `main`, the program's name first, as UTF-8. An argument that is not valid Unicode arrives
// ill formed, and `path_from_utf8` restores it.
[[nodiscard]] std::vector<std::string> command_line_arguments(int argc, const char* const* argv);

}  // namespace hl::platform
