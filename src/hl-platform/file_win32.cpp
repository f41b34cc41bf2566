#include "hl-platform/file.h"

#include <algorithm>

#include "hl-base/crypto.h"
#include "hl-platform/path.h"
#include "hl-platform/system_win32.h"

namespace hl::platform {
namespace {

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

// A lock here also bars reading and writing, so it is taken on a byte that no file reaches. That byte still
// collides with anybody's lock of the whole file.
BOOL lock_file(const File& file, DWORD flags) {
    OVERLAPPED position{};
    position.OffsetHigh = 0x4000'0000;
    return ::LockFileEx(native(file), LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &position);
}

}  // namespace

IoResult<File> File::open(const std::filesystem::path& path, OpenMode mode) {
    const auto open_with = [&](DWORD access, DWORD disposition) {
        return open_shared(path, access, disposition, FILE_ATTRIBUTE_NORMAL);
    };
    switch (mode) {
        case OpenMode::Read: break;
        case OpenMode::Update: return open_with(kReadWrite, OPEN_EXISTING);
        case OpenMode::OpenOrCreate: return open_with(kReadWrite, OPEN_ALWAYS);
        case OpenMode::Create: {
            // CREATE_ALWAYS would refuse a hidden file.
            HL_TRY_ASSIGN(File file, open_with(kReadWrite, OPEN_ALWAYS));
            HL_TRY(check(::SetEndOfFile(native(file))));
            return file;
        }
        case OpenMode::CreateNew: return open_with(kReadWrite, CREATE_NEW);
        case OpenMode::Append: return open_with(FILE_GENERIC_WRITE & ~DWORD{FILE_WRITE_DATA}, OPEN_ALWAYS);
    }
    return open_with(GENERIC_READ, OPEN_EXISTING);
}

// The system does not check that the folder which its variables name exists, and a failure must name it,
// since the user chose it and nothing else tells which one was meant.
IoResult<File> File::temporary() {
    HL_TRY_ASSIGN(const std::wstring folder,
                  fetch_text([](wchar_t* buffer, DWORD size) { return ::GetTempPathW(size, buffer); }));
    return open_shared(folder + widen("horalog-" + random_uuid()), kReadWrite, CREATE_NEW,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE)
        .map_error([&](const IoError& error) {
            return error.in(
                fmt::format("the temporary folder {}", std::filesystem::path(folder).parent_path()));
        });
}

File::~File() {
    if (handle_ != kClosed) ::CloseHandle(native(*this));
}

IoResult<std::size_t> File::read(std::span<char> buffer) {
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1 << 30));
    DWORD count = 0;
    HL_TRY(check(::ReadFile(native(*this), buffer.data(), wanted, &count, nullptr)));
    return count;
}

IoResult<> File::write_all(std::string_view bytes) {
    return platform::write_all(native(*this), bytes);
}

IoResult<> File::seek(std::uint64_t offset) {
    const LARGE_INTEGER position{.QuadPart = static_cast<LONGLONG>(offset)};
    return check(::SetFilePointerEx(native(*this), position, nullptr, FILE_BEGIN));
}

IoResult<std::uint64_t> File::size() const {
    LARGE_INTEGER size{};
    HL_TRY(check(::GetFileSizeEx(native(*this), &size)));
    return static_cast<std::uint64_t>(size.QuadPart);
}

IoResult<> File::sync() {
    return check(::FlushFileBuffers(native(*this)));
}

IoResult<bool> File::try_lock() {
    if (lock_file(*this, LOCKFILE_FAIL_IMMEDIATELY)) return true;
    if (::GetLastError() == ERROR_LOCK_VIOLATION) return false;
    return fail(IoError::last());
}

IoResult<> File::lock() {
    return check(lock_file(*this, 0));
}

}  // namespace hl::platform
