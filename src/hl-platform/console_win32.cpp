#include "hl-platform/console.h"

#include <mutex>

#include "hl-platform/system_win32.h"

namespace hl::platform {
namespace {

HANDLE handle_of(Stream stream) {
    return standard_handle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// A console would read bytes in its own code page.
IoResult<> write_console(HANDLE console, std::wstring_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        HL_TRY(
            check(::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)));
        text.remove_prefix(written);
    }
    return {};
}

}  // namespace

IoResult<> write_stream(Stream stream, std::string_view text) {
    static std::mutex out_mutex;
    static std::mutex err_mutex;
    const std::lock_guard lock(stream == Stream::Out ? out_mutex : err_mutex);
    const HANDLE handle = handle_of(stream);
    if (!handle) return {};
    return is_terminal(stream) ? write_console(handle, widen(text)) : write_all(handle, text);
}

IoResult<> write_stream_for_reader(Stream stream, std::string_view text) {
    // What a write gives when the read end of its pipe has been closed.
    if (!handle_of(stream)) return fail(system_error(ERROR_NO_DATA));
    return write_stream(stream, text);
}

bool is_terminal(Stream stream) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle_of(stream), &mode);
}

bool enable_colors(Stream stream) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle_of(stream), &mode) &&
           ::SetConsoleMode(handle_of(stream), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

}  // namespace hl::platform
