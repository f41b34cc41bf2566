// What the Win32 side's files share.
#pragma once

#include <windows.h>

#include <string>

#include "hl-base/function_ref.h"
#include "hl-platform/file.h"
#include "hl-platform/io_error.h"
#include "hl-platform/wide_text_win32.h"

namespace hl::platform {

[[nodiscard]] inline IoError system_error(DWORD code) {
    return IoError(std::error_code(static_cast<int>(code), std::system_category()));
}

// The outcome of a call that returns FALSE on failure.
[[nodiscard]] inline IoResult<> check(BOOL succeeded) {
    if (!succeeded) return fail(IoError::last());
    return {};
}

[[nodiscard]] inline HANDLE native(const File& file) {
    return reinterpret_cast<HANDLE>(file.handle());
}

// Takes over what a call that opens a handle, of whatever kind, returned.
[[nodiscard]] inline IoResult<File> adopt(HANDLE opened) {
    HL_TRY(check(opened != nullptr && opened != INVALID_HANDLE_VALUE));
    return File(reinterpret_cast<File::Handle>(opened));
}

// Leaves others free to read, write, rename and delete.
[[nodiscard]] IoResult<File> open_shared(const std::filesystem::path& path, DWORD access, DWORD disposition,
                                         DWORD flags);

[[nodiscard]] IoResult<> write_all(HANDLE handle, std::string_view bytes);

// Null when the process has no such stream.
[[nodiscard]] HANDLE standard_handle(DWORD which);

// Repeats a call that fills a buffer until the text fits. The call gives the text's length, at least the
// buffer's size when that was too small, or 0 with the last error set.
[[nodiscard]] IoResult<std::wstring> fetch_text(FunctionRef<DWORD(wchar_t* buffer, DWORD size)> call);

}  // namespace hl::platform
