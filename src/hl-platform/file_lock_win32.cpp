#include "hl-platform/file_lock.h"

#include <fmt/format.h>

#include "hl-platform/system_win32.h"

namespace hl::platform {
namespace {

// The same for every name of the file, and for as long as it exists.
IoResult<std::wstring> identity_of(const std::filesystem::path& file) {
    HL_TRY_ASSIGN(const File handle,
                  open_shared(file, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    BY_HANDLE_FILE_INFORMATION information{};
    HL_TRY(check(::GetFileInformationByHandle(native(handle), &information)));
    return widen(fmt::format("{:08x}-{:08x}{:08x}", information.dwVolumeSerialNumber,
                             information.nFileIndexHigh, information.nFileIndexLow));
}

}  // namespace

// An open handle on the file would keep its folder from being renamed, which a folder migration does while
// it holds the lock. A named object lasts while a handle of it is open, and whoever creates it holds the
// lock.
IoResult<std::optional<FileLock>> FileLock::try_lock(const std::filesystem::path& file) {
    HL_TRY_ASSIGN(const std::wstring identity, identity_of(file));
    const std::wstring name = L"Local\\horalog-file-" + identity;
    HANDLE object = ::CreateSemaphoreW(nullptr, 0, 1, name.c_str());
    if (object == nullptr) {
        // Another user's object of that name, which this one may not even open.
        if (::GetLastError() == ERROR_ACCESS_DENIED) return std::nullopt;
        return fail(IoError::last());
    }
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    File holder(reinterpret_cast<File::Handle>(object));
    if (existed) return std::nullopt;
    return FileLock(std::move(holder));
}

}  // namespace hl::platform
