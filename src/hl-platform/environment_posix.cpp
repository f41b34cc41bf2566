#include "hl-platform/environment.h"

#include <cstdlib>

#include "hl-base/text.h"

namespace hl::platform {

std::optional<std::filesystem::path> get_env_path(std::string_view name) {
    // The environment changes only before threads start (see set_env).
    const char* value = std::getenv(std::string(name).c_str());  // NOLINT(concurrency-mt-unsafe)
    if (!value) return std::nullopt;
    return value;
}

void set_env(std::string_view name, std::string_view value) {
    ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
}

void unset_env(std::string_view name) {
    ::unsetenv(std::string(name).c_str());  // NOLINT(concurrency-mt-unsafe)
}

std::vector<std::filesystem::path> search_path() {
    const std::filesystem::path list = get_env_path("PATH").value_or("");
    std::vector<std::filesystem::path> folders;
    for (const std::string_view entry : split(list.native(), ":")) {
        if (!entry.empty()) folders.emplace_back(entry);
    }
    return folders;
}

std::vector<std::string> command_line_arguments(int argc, const char* const* argv) {
    return {argv, argv + argc};
}

}  // namespace hl::platform
