/*
 * Protects a file through its read-only attribute, and finds out whether that holds by trying to
 * open it for writing.
 */
#include "support/write_protection.h"

#include <windows.h>

namespace hl::test {

WriteProtection::WriteProtection(std::filesystem::path file) : file_(std::move(file)) {
    ::SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY);
}

WriteProtection::~WriteProtection() {
    ::SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

bool WriteProtection::holds() const {
    // OPEN_EXISTING neither creates nor empties the file, so asking leaves its content alone.
    HANDLE handle = ::CreateFileW(file_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return true;
    ::CloseHandle(handle);
    return false;
}

}  // namespace hl::test
