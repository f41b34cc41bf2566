#include "support/program_system.h"

#include <array>

#include "hl-platform/path.h"
#include "hl-platform/system_win32.h"
#include "support/results.h"

namespace hl::test {
namespace {

using platform::adopt;
using platform::native;

constexpr const char* kProfilesVariable = "HL_TEST_PROFILES";

void set_machine_value(const wchar_t* key, const std::wstring& name, const std::wstring& value) {
    const auto size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    if (::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, name.c_str(), REG_EXPAND_SZ, value.c_str(), size) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("cannot write to Wine's registry");
    }
}

// Windows finds a user's folders through USERPROFILE. Wine ignores that variable and joins the registry's
// folder of all profiles with the user's name, so there we make that folder a variable, which by default
// stands for what it replaces.
void let_wine_follow_our_variable() {
    if (!::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return;
    const std::wstring name = platform::widen(kProfilesVariable);
    set_machine_value(LR"(System\CurrentControlSet\Control\Session Manager\Environment)", name,
                      LR"(C:\users)");
    set_machine_value(LR"(Software\Microsoft\Windows NT\CurrentVersion\ProfileList)", L"ProfilesDirectory",
                      L'%' + name + L'%');
}

std::wstring user_name() {
    std::array<wchar_t, 257> name{};
    auto size = static_cast<DWORD>(name.size());
    must(platform::check(::GetUserNameW(name.data(), &size)));
    return name.data();
}

}  // namespace

HomeLayout home_layout(const std::filesystem::path& root) {
    let_wine_follow_our_variable();
    const std::filesystem::path profile = root / user_name();
    return {
        .profile = profile,
        .local_app_data = profile / "AppData" / "Local",
        .roaming_app_data = profile / "AppData" / "Roaming",
        .variables = {{"USERPROFILE", platform::path_bytes(profile)},
                      {kProfilesVariable, platform::path_bytes(root)},
                      {"PATH", R"(C:\Windows\System32)"}},
    };
}

// As the console itself delivers an event. GenerateConsoleCtrlEvent reaches only processes that share ours,
// and cannot tell of a closing console.
void send_stop_request(std::uint32_t process_id, StopRequest request) {
    const auto process = must(adopt(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, process_id)));
    const FARPROC routine = ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine");
    const std::uintptr_t event = request == StopRequest::Interrupt ? CTRL_BREAK_EVENT : CTRL_CLOSE_EVENT;
    must(
        adopt(::CreateRemoteThread(native(process), nullptr, 0,
                                   reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine)),
                                   reinterpret_cast<void*>(event), 0, nullptr)));
}

void kill_process_alone(std::uint32_t process_id) {
    ::TerminateProcess(native(must(adopt(::OpenProcess(PROCESS_TERMINATE, FALSE, process_id)))), 1);
}

bool is_process_alive(std::uint32_t process_id) {
    const auto process = adopt(::OpenProcess(SYNCHRONIZE, FALSE, process_id));
    return process && ::WaitForSingleObject(native(*process), 0) == WAIT_TIMEOUT;
}

}  // namespace hl::test
