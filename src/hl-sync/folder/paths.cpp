/*
 * Judges paths mostly by their text: extension, leading dot and components are read off the path
 * itself, while is_db_file and size_of ask the file system. path_below reduces both paths to bare
 * names and compares their roots separately. The quoted lists serve messages.
 */
#include "hl-sync/folder/paths.h"

#include <algorithm>
#include <vector>

#include "hl-base/text.h"
#include "hl-platform/file_system.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;

// "/a//sync/./x" gives a, sync and x; ".." stays as a name and is not resolved.
std::vector<fs::path> names_in(const fs::path& path) {
    std::vector<fs::path> names;
    for (const fs::path& name : path.relative_path()) {
        if (!name.empty() && name != ".") names.push_back(name);
    }
    return names;
}

// Drive letters have no case.
bool have_one_root(const fs::path& a, const fs::path& b) {
    return a.has_root_directory() == b.has_root_directory() &&
           equals_ignoring_ascii_case(platform::path_bytes(a.root_name()),
                                      platform::path_bytes(b.root_name()));
}

}  // namespace

// "x.DB" fails on case, and a file named just ".db" has no extension at all.
bool has_db_extension(const fs::path& path) {
    return path.extension() == ".db";
}

bool is_db_file(const fs::path& path) {
    return has_db_extension(path) && platform::is_file(path);
}

bool is_hidden(const fs::path& path) {
    return platform::path_bytes(path.filename()).starts_with('.');
}

std::optional<std::string> name_of(const fs::path& path) {
    return path.has_filename() ? platform::path_to_utf8(path.filename()) : std::nullopt;
}

std::optional<std::uint64_t> size_of(const fs::path& path) {
    // With an error code, a file that vanishes midway gives none instead of an exception.
    std::error_code error;
    const std::uint64_t size = fs::file_size(path, error);
    if (error) return std::nullopt;
    return size;
}

std::optional<fs::path> path_below(const fs::path& folder, const fs::path& path) {
    const std::vector<fs::path> leading = names_in(folder);
    const std::vector<fs::path> names = names_in(path);
    // The folder leads when its names run out before a difference: /a/sync against /a/sync2 stops
    // at the second name. Equal paths give an empty path, not none.
    const auto [unmatched, rest] = std::ranges::mismatch(leading, names);
    if (!have_one_root(folder, path) || unmatched != leading.end()) return std::nullopt;
    fs::path below;
    std::for_each(rest, names.end(), [&](const fs::path& name) { below /= name; });
    return below;
}

std::string quoted_list(std::span<const std::string> texts) {
    std::string items;
    for (const std::string& text : texts) items += (items.empty() ? "" : ", ") + quoted_text(text);
    return "[" + items + "]";
}

std::string quoted_list(std::span<const fs::path> paths) {
    std::vector<std::string> texts;
    for (const fs::path& path : paths) texts.push_back(platform::path_display(path));
    return quoted_list(texts);
}

}  // namespace hl::sync
