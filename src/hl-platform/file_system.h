// Whole files and folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hl-platform/file.h"
#include "hl-platform/io_error.h"
#include "hl-platform/path.h"

namespace hl::platform {

// From the file's position to its end. The text forms fail with "stream did not contain valid UTF-8".
[[nodiscard]] IoResult<std::string> read_to_end(File& file);
[[nodiscard]] IoResult<std::string> read_text_to_end(File& file);

[[nodiscard]] IoResult<std::string> read_file(const std::filesystem::path& path);
[[nodiscard]] IoResult<std::string> read_text_file(const std::filesystem::path& path);

// Creates or empties the file and writes it. The second form returns once it is on the disk.
[[nodiscard]] IoResult<> write_file(const std::filesystem::path& path, std::string_view bytes);
[[nodiscard]] IoResult<> write_file_synced(const std::filesystem::path& path, std::string_view bytes,
                                           OpenMode mode = OpenMode::Create);

// Returns once what others have written to the file is on the disk.
[[nodiscard]] IoResult<> sync_file(const std::filesystem::path& path);

// Renames a file or folder in one step. A file at `to` is replaced.
[[nodiscard]] IoResult<> rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

// Replaces or creates `path` so that readers, and a crash, see either the old content or the new: the bytes
// go to `temporary`, a sibling, which takes over the old file's permissions and then its place. A failure
// leaves no temporary file.
[[nodiscard]] IoResult<> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                      const std::filesystem::path& temporary);

// The same through the sibling ".<name>.tmp-<process id>". When `path` is a symbolic link, the link stays and
// the file behind it is replaced.
[[nodiscard]] IoResult<> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// The mode bits; on Windows the attributes, such as read-only and hidden.
[[nodiscard]] IoResult<> copy_permissions(const std::filesystem::path& from, const std::filesystem::path& to);

// "Not found" when there is no such file.
[[nodiscard]] IoResult<> remove_file(const std::filesystem::path& path);
// A file, or a folder with all that it holds; links are not followed. Nothing there is no failure.
[[nodiscard]] IoResult<> remove_tree(const std::filesystem::path& path);

// "Already exists" when anything has that name.
[[nodiscard]] IoResult<> create_folder(const std::filesystem::path& path);
// The folder and its missing parents; a folder that is there already is no failure.
[[nodiscard]] IoResult<> create_folders(const std::filesystem::path& path);

// The paths of the folder's entries, sorted by name.
[[nodiscard]] IoResult<std::vector<std::filesystem::path>> list_folder(const std::filesystem::path& folder);

// The absolute path of something that exists, with every link and junction resolved.
[[nodiscard]] IoResult<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// These follow links, and are false when the path cannot be examined.
[[nodiscard]] bool path_exists(const std::filesystem::path& path);
[[nodiscard]] bool is_file(const std::filesystem::path& path);
[[nodiscard]] bool is_folder(const std::filesystem::path& path);

// The routes to a file other than links, which lead to it without passing through its folder.
struct FileNames {
    std::uint64_t hard_links = 1;  // the names in folders that the file has, this one among them
    bool mounted_alone = false;    // the file is mounted on a name of its own, as a bind mount of it does
};
// Follows links. Windows mounts only folders.
[[nodiscard]] IoResult<FileNames> file_names(const std::filesystem::path& file);

// What tells a file apart from every other on the machine, whatever its names: the device and the inode; on
// Windows the volume's serial number and the file id, whose 128 bits ReFS fills and NTFS only the lower half
// of. Follows links.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file_high = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity&) const = default;
};
// None where the system cannot tell the file from those of other volumes: a volume whose serial number is 0,
// as Wine gives for most Linux file systems and some network volumes give on Windows, shares it with every
// other such volume, while their file ids repeat.
[[nodiscard]] IoResult<std::optional<FileIdentity>> file_identity(const std::filesystem::path& file);

// Whether the entry itself is a symbolic link or a junction.
[[nodiscard]] bool is_link(const std::filesystem::path& path);
// Where such an entry leads, which may be relative to the entry's folder.
[[nodiscard]] IoResult<std::filesystem::path> read_link(const std::filesystem::path& path);
// Where the links that the path names lead, one after another, also to a file that does not exist yet, which
// `canonical_path` cannot give; the path itself where it names no link.
[[nodiscard]] std::filesystem::path follow_links(std::filesystem::path path);

}  // namespace hl::platform
