// MinGW's std::filesystem knows nothing of links and junctions, and does not rename in one step.
#include "hl-platform/file_system.h"

#include <cstring>

#include "hl-platform/system_win32.h"

namespace hl::platform {
namespace {

namespace fs = std::filesystem;

// Asks for the attributes only, and for backup semantics, without which Windows opens no folder.
// Links are followed unless `flags` holds FILE_FLAG_OPEN_REPARSE_POINT.
IoResult<File> open_to_examine(const fs::path& path, DWORD flags = 0) {
    return open_shared(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags);
}

// From \\?\C:\x and \\?\UNC\host\x to the forms that people and std::filesystem know.
fs::path without_verbatim_prefix(std::wstring_view path) {
    constexpr std::wstring_view kVerbatim = LR"(\\?\)";
    constexpr std::wstring_view kVerbatimShare = LR"(\\?\UNC\)";
    // Tested first because the longer prefix begins with the shorter one, whose removal alone
    // would leave `UNC\host\x` instead of `\\host\x`.
    if (path.starts_with(kVerbatimShare)) return LR"(\\)" + std::wstring(path.substr(kVerbatimShare.size()));
    return path.starts_with(kVerbatim) ? path.substr(kVerbatim.size()) : path;
}

}  // namespace

IoResult<> rename_path(const fs::path& from, const fs::path& to) {
    // Without MOVEFILE_COPY_ALLOWED a file's move to another volume fails rather than becoming a
    // copy and a deletion. Write-through makes the call wait until the move is on the disk.
    return check(::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

IoResult<> remove_file(const fs::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    HL_TRY(check(attributes != INVALID_FILE_ATTRIBUTES));
    // A link to a folder is itself a directory entry, which DeleteFileW refuses; RemoveDirectoryW
    // takes away the link and leaves its target.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && is_link(path))
        return check(::RemoveDirectoryW(path.c_str()));
    // DeleteFileW refuses a read-only file.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    return check(::DeleteFileW(path.c_str()));
}

IoResult<> create_folder(const fs::path& path) {
    return check(::CreateDirectoryW(path.c_str(), nullptr));
}

IoResult<fs::path> canonical_path(const fs::path& path) {
    // Opening follows the links, so the handle's path is that of the file at their end.
    HL_TRY_ASSIGN(const File file, open_to_examine(path));
    return fetch_text([&](wchar_t* buffer, DWORD size) {
               return ::GetFinalPathNameByHandleW(native(file), buffer, size, VOLUME_NAME_DOS);
           })
        .map(without_verbatim_prefix);
}

IoResult<FileNames> file_names(const fs::path& file) {
    HL_TRY_ASSIGN(const File handle, open_to_examine(file));
    BY_HANDLE_FILE_INFORMATION information{};
    HL_TRY(check(::GetFileInformationByHandle(native(handle), &information)));
    return FileNames{.hard_links = information.nNumberOfLinks};
}

// FAT and some older file systems know no 128-bit ids, and there the index of 64 bits is the whole id.
IoResult<std::optional<FileIdentity>> file_identity(const fs::path& file) {
    HL_TRY_ASSIGN(const File handle, open_to_examine(file));
    FileIdentity identity;
    FILE_ID_INFO id{};
    if (::GetFileInformationByHandleEx(native(handle), FileIdInfo, &id, sizeof id)) {
        // The lower half of the id comes first in its bytes.
        std::memcpy(&identity.file, id.FileId.Identifier, sizeof identity.file);
        std::memcpy(&identity.file_high, id.FileId.Identifier + sizeof identity.file,
                    sizeof identity.file_high);
        identity.device = id.VolumeSerialNumber;
    } else {
        BY_HANDLE_FILE_INFORMATION information{};
        HL_TRY(check(::GetFileInformationByHandle(native(handle), &information)));
        identity.device = information.dwVolumeSerialNumber;
        // Widened first, as a 32-bit value cannot be shifted by 32: high 1 and low 2 give
        // 0x100000002. `file_high` stays 0 here.
        identity.file = (std::uint64_t{information.nFileIndexHigh} << 32U) | information.nFileIndexLow;
    }
    if (identity.device == 0) return std::nullopt;
    return identity;
}

// Other reparse points, such as the placeholders of a cloud folder, are files in their own right.
bool is_link(const fs::path& path) {
    // Opens the link itself, not its target. A path that cannot be opened counts as no link.
    const auto file = open_to_examine(path, FILE_FLAG_OPEN_REPARSE_POINT);
    FILE_ATTRIBUTE_TAG_INFO info{};
    return file && ::GetFileInformationByHandleEx(native(*file), FileAttributeTagInfo, &info, sizeof info) &&
           (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(info.ReparseTag);
}

IoResult<fs::path> read_link(const fs::path& path) {
    // Gives the absolute end of the whole chain rather than the next link, so `follow_links` is
    // done after one step.
    return canonical_path(path);
}

IoResult<> copy_permissions(const fs::path& from, const fs::path& to) {
    const DWORD attributes = ::GetFileAttributesW(from.c_str());
    HL_TRY(check(attributes != INVALID_FILE_ATTRIBUTES));
    // `fill_replacement` calls this with the new file already open for writing, so a read-only
    // attribute does not stop its content from being written.
    return check(::SetFileAttributesW(to.c_str(), attributes));
}

}  // namespace hl::platform
