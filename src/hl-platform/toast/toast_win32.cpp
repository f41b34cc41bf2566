#include <windows.h>
// This one needs the one above.
#include <shellapi.h>

#include <algorithm>
#include <future>
#include <span>
#include <thread>

#include "hl-base/scope_exit.h"
#include "hl-base/text.h"
#include "hl-platform/io_error.h"
#include "hl-platform/toast/toast.h"
#include "hl-platform/wide_text_win32.h"

namespace hl::platform {
namespace {

// The shell shows a toast when it is the toast's turn, and takes it away with its icon.
constexpr std::chrono::seconds kTimeInQueue{25};

// The fields have a fixed size, so a long text is cut, but not inside a character.
void copy_text(std::string_view text, std::span<wchar_t> field) {
    const std::wstring wide = widen(replace_all(text, std::string_view("\0", 1), "\uFFFD"));
    std::size_t length = std::min(wide.size(), field.size() - 1);
    if (length < wide.size() && IS_HIGH_SURROGATE(wide[length - 1])) --length;
    field[wide.copy(field.data(), length)] = L'\0';
}

NOTIFYICONDATAW icon_with_toast(HWND owner, const Toast& toast) {
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = owner;
    icon.uFlags = NIF_ICON | NIF_TIP | NIF_INFO;
    icon.hIcon = ::LoadIconW(nullptr, IDI_INFORMATION);
    icon.uTimeout = static_cast<UINT>(toast.timeout.count());
    copy_text(toast.application, icon.szTip);
    copy_text(toast.title, icon.szInfoTitle);
    // An empty body would ask the shell to remove a toast.
    copy_text(toast.body.empty() ? " " : toast.body, icon.szInfo);
    return icon;
}

// A window has to answer messages for as long as it exists.
void answer_messages_for(HWND window, std::chrono::milliseconds span) {
    if (::SetTimer(window, 1, static_cast<UINT>(span.count()), nullptr) == 0) return;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0 && message.message != WM_TIMER)
        ::DispatchMessageW(&message);
}

// A toast belongs to an icon of the notification area, and that to a window, which lives on the calling
// thread.
void present(const Toast& toast, std::promise<Result<>> taken) {
    const HWND window =
        ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (window == nullptr) return taken.set_value(fail(IoError::last().text()));
    const ScopeExit destroy([window] { ::DestroyWindow(window); });

    NOTIFYICONDATAW icon = icon_with_toast(window, toast);
    if (!::Shell_NotifyIconW(NIM_ADD, &icon))
        return taken.set_value(fail("the shell refused the notification"));
    taken.set_value({});
    answer_messages_for(window, toast.timeout + kTimeInQueue);
    ::Shell_NotifyIconW(NIM_DELETE, &icon);
}

}  // namespace

Result<> show_toast(const Toast& toast) {
    std::promise<Result<>> taken;
    auto outcome = taken.get_future();
    // The thread has copies of all that it uses, so the process may end without it.
    std::thread(present, toast, std::move(taken)).detach();
    return outcome.get();
}

}  // namespace hl::platform
