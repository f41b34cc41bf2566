#include "hl-platform/environment.h"

#include "hl-platform/system_win32.h"
// After windows.h.
#include <shellapi.h>

#include "hl-base/scope_exit.h"

namespace hl::platform {

std::optional<std::filesystem::path> get_env_path(std::string_view name) {
    const std::wstring wide_name = widen(name);
    const auto value = fetch_text([&](wchar_t* buffer, DWORD size) {
        return ::GetEnvironmentVariableW(wide_name.c_str(), buffer, size);
    });
    if (!value) return std::nullopt;
    return *value;
}

void set_env(std::string_view name, std::string_view value) {
    ::SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

void unset_env(std::string_view name) {
    ::SetEnvironmentVariableW(widen(name).c_str(), nullptr);
}

std::vector<std::filesystem::path> search_path() {
    const std::wstring list = get_env_path("PATH").value_or("").native();
    std::vector<std::filesystem::path> folders;
    std::wstring entry;
    // Double quotes protect a semicolon, and are no part of the name.
    bool quoted = false;
    for (const wchar_t c : list) {
        if (c == L'"') {
            quoted = !quoted;
        } else if (c != L';' || quoted) {
            entry += c;
        } else if (!entry.empty()) {
            folders.emplace_back(std::exchange(entry, {}));
        }
    }
    if (!entry.empty()) folders.emplace_back(entry);
    return folders;
}

// What `main` gets has been through the ANSI code page.
std::vector<std::string> command_line_arguments(int, const char* const*) {
    int count = 0;
    wchar_t** const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    const ScopeExit release([&] { ::LocalFree(wide); });
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(narrow(wide[i]));
    return arguments;
}

}  // namespace hl::platform
