#include "hl-platform/login_entries.h"

#include "hl-platform/system_win32.h"

namespace hl::platform {
namespace {

constexpr const wchar_t* kRunKey = LR"(SOFTWARE\Microsoft\Windows\CurrentVersion\Run)";
// Where the system's settings note that the user has switched an entry off: by an odd first byte.
constexpr const wchar_t* kApprovalKey =
    LR"(SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run)";

IoResult<> check_status(LSTATUS status) {
    if (status != ERROR_SUCCESS) return fail(system_error(static_cast<DWORD>(status)));
    return {};
}

// None when the key or the value is missing. `kinds` is a set of RRF_RT_ flags.
template <class Unit>
IoResult<std::optional<std::basic_string<Unit>>> read_value(const wchar_t* key, std::string_view name,
                                                            DWORD kinds) {
    std::basic_string<Unit> value(MAX_PATH, Unit());
    for (;;) {
        auto size = static_cast<DWORD>(value.size() * sizeof(Unit));
        const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key, widen(name).c_str(), kinds | RRF_NOEXPAND,
                                            nullptr, value.data(), &size);
        if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
        value.resize((size + sizeof(Unit) - 1) / sizeof(Unit));
        if (status == ERROR_MORE_DATA) continue;
        HL_TRY(check_status(status));
        return value;
    }
}

IoResult<std::optional<std::wstring>> read_command(std::string_view name) {
    return read_value<wchar_t>(kRunKey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ);
}

IoResult<> delete_value(const wchar_t* key, std::string_view name) {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, widen(name).c_str());
    return check_status(status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status);
}

}  // namespace

Result<std::optional<std::string>, LoginCommandError> LoginEntries::command(std::string_view name) const {
    HKEY key = nullptr;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (const auto checked = check_status(opened); !checked) {
        return fail(LoginCommandError{LoginCommandError::Step::OpenEntries, checked.error()});
    }
    RegCloseKey(key);

    const auto value = read_command(name);
    if (!value) return fail(LoginCommandError{LoginCommandError::Step::ReadEntry, value.error()});
    if (!*value) return std::nullopt;
    return narrow((*value)->c_str());
}

IoResult<bool> LoginEntries::is_enabled(std::string_view name) const {
    HL_TRY_ASSIGN(const auto value, read_command(name));
    if (!value) return false;
    HL_TRY_ASSIGN(const auto approval, read_value<char>(kApprovalKey, name, RRF_RT_ANY));
    return !approval || approval->empty() || (approval->front() & 1) == 0;
}

IoResult<> LoginEntries::enable(std::string_view name, std::string_view command) {
    const std::wstring value = widen(command);
    HL_TRY(
        check_status(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, widen(name).c_str(), REG_SZ, value.c_str(),
                                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)))));
    return delete_value(kApprovalKey, name);
}

IoResult<> LoginEntries::remove(std::string_view name) {
    HL_TRY(delete_value(kRunKey, name));
    return delete_value(kApprovalKey, name);
}

}  // namespace hl::platform
