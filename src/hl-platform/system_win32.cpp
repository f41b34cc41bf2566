/*
 * Wraps Win32 calls for files, standard streams and texts of unknown length, and gives failures as
 * error results.
 */
#include "hl-platform/system_win32.h"

#include <algorithm>

namespace hl::platform {

IoResult<File> open_shared(const std::filesystem::path& path, DWORD access, DWORD disposition, DWORD flags) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    return adopt(::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr));
}

IoResult<> write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so 3 GiB go out in at least three calls.
        const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
        DWORD written = 0;
        HL_TRY(check(::WriteFile(handle, bytes.data(), count, &written, nullptr)));
        bytes.remove_prefix(written);
    }
    return {};
}

HANDLE standard_handle(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

IoResult<std::wstring> fetch_text(FunctionRef<DWORD(wchar_t*, DWORD)> call) {
    for (std::wstring text(MAX_PATH, L'\0');; text.resize(text.size() * 2)) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = call(text.data(), static_cast<DWORD>(text.size()));
        // Zero may also be the length of an empty text; the error cleared beforehand tells the two
        // apart.
        HL_TRY(check(length != 0 || ::GetLastError() == ERROR_SUCCESS));
        // A length equal to the size means too small as well, and the buffer doubles, from 260 to
        // 520.
        if (length < text.size()) return text.substr(0, length);
    }
}

}  // namespace hl::platform
