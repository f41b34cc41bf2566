/*
 * Lists folders and picks out databases and whatever else migrations did not leave behind. The
 * questions build on one listing function, which turns a failure into an empty list.
 */
#include "hl-server/folder_entries.h"

#include <algorithm>

#include "hl-base/text.h"
#include "hl-platform/file_system.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;

bool is_migration_leftover(const fs::path& entry) {
    // The infixes may stand anywhere in the name, since a stamp or an identifier follows them.
    const std::string name = own_name(entry);
    return contains(name, kStagingInfix) || contains(name, kPreMigrationInfix) ||
           contains(name, kMigratedInfix);
}

}  // namespace

std::string own_name(const fs::path& path) {
    return platform::path_display(path.filename());
}

fs::path sibling_path(fs::path path, std::string_view text) {
    // Appends without a separator: "data" and ".migrated-1" give "data.migrated-1", not an entry
    // inside data.
    return path += platform::path_from_utf8(text);
}

bool is_plain_file(const fs::path& path) {
    return !platform::is_link(path) && !platform::is_folder(path);
}

std::vector<fs::path> entries_of(const fs::path& folder) {
    return platform::list_folder(folder).value_or(std::vector<fs::path>());
}

std::vector<fs::path> database_files(const fs::path& folder) {
    std::vector<fs::path> files = entries_of(folder);
    std::erase_if(files, [](const fs::path& entry) {
        return !own_name(entry).ends_with(".db") || is_migration_leftover(entry) || !is_plain_file(entry);
    });
    return files;
}

bool has_database_file(const fs::path& folder) {
    return !database_files(folder).empty();
}

bool folder_has_entries(const fs::path& folder) {
    // This holds for an empty list too, so an empty folder has no entries, like one with leftovers
    // alone.
    return !std::ranges::all_of(entries_of(folder), is_migration_leftover);
}

}  // namespace hl::server
