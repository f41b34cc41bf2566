#include "hl-desktop/shell/autostart/autostart_entry.h"

#include "hl-base/text.h"
#include "hl-platform/file_system.h"

namespace hl::desktop {
namespace {

constexpr const char* kUnrecognized = "unrecognized autostart command";

bool is_empty_or_starts_with_space(std::string_view text) {
    return text.empty() || trim_start(text).size() < text.size();
}

bool is_own_executable(std::string_view path) {
    const std::string_view name = path.substr(path.find_last_of("/\\") + 1);
    return name == "hl" || name == "hl-desktop" || name == "hl-desktop.exe" || name == "hl.AppImage" ||
           (name.starts_with("hl-") && name.ends_with(".AppImage"));
}

}  // namespace

std::optional<AutostartCommand> split_autostart_command(std::string_view command) {
    command = trim_start(command);
    AutostartCommand parts;
    if (consume_prefix(command, "\"")) {
        const std::size_t quote = command.find('"');
        if (quote == std::string_view::npos) return std::nullopt;
        parts = {command.substr(0, quote), command.substr(quote + 1)};
    } else {
        std::size_t end = 0;
        while (!is_empty_or_starts_with_space(command.substr(end))) ++end;
        parts = {command.substr(0, end), command.substr(end)};
    }
    if (parts.executable.empty() || !is_empty_or_starts_with_space(parts.rest)) return std::nullopt;
    return parts;
}

Result<std::string> join_autostart_command(const std::filesystem::path& executable, std::string_view rest) {
    const auto path = platform::path_to_utf8(executable);
    if (!path) return fail("non-UTF-8 executable path");
    if (path->find_first_of("\"\r\n") != std::string::npos) return fail(kUnrecognized);
    return fmt::format("\"{}\"{}", *path, rest);
}

Result<std::string> repoint_autostart_command(std::string_view command,
                                              const std::filesystem::path& executable) {
    const AutostartCommand old = split_autostart_command(command).value_or(AutostartCommand{});
    HL_TRY_ASSIGN(std::string repointed, join_autostart_command(executable, old.rest));
    if (!is_own_executable(old.executable) || !is_own_executable(platform::path_bytes(executable))) {
        return fail(kUnrecognized);
    }
    return repointed;
}

bool same_executable(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (a == b) return true;
    const auto real_a = platform::canonical_path(a);
    const auto real_b = platform::canonical_path(b);
    return real_a && real_b && *real_a == *real_b;
}

}  // namespace hl::desktop
