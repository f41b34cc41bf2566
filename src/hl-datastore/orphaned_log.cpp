#include "hl-datastore/orphaned_log.h"

#include <cstdint>
#include <optional>

#include "hl-platform/file.h"
#include "hl-platform/file_system.h"
#include "hl-platform/path.h"

namespace hl::datastore {
namespace {

// None where the file cannot be opened, as where there is none, and where it is no regular file, whose open
// might wait for a writer that never comes: SQLite refuses to open such a file anyway.
std::optional<std::uint64_t> size_of(const std::filesystem::path& path) {
    if (!platform::is_file(path)) return std::nullopt;
    auto opened = platform::File::open(path, platform::OpenMode::Read);
    if (!opened) return std::nullopt;
    const auto size = opened->size();
    if (!size) return std::nullopt;
    return *size;
}

}  // namespace

bool log_holds_writes(const std::filesystem::path& log) {
    return size_of(log).value_or(0) > 0;
}

Result<> refuse_orphaned_log(const std::filesystem::path& database) {
    // SQLite follows links to the database, and keeps the log beside the file that they lead to.
    const std::filesystem::path file = platform::follow_links(database);
    const bool missing = !platform::path_exists(file);
    if (!missing && size_of(file) != 0U) return {};
    std::filesystem::path log = file;
    log += "-wal";
    if (!log_holds_writes(log)) return {};
    // The log is replayed over whatever file stands under the name: one that a server has written since it
    // was moved would lose those writes. A copy that the disk has no room for ends as an empty file, which
    // is refused again.
    return fail(
        "{}, but its write-ahead log {} is not empty: it holds writes of a database that was {}. Move that "
        "database back to {} with mv (move on Windows), as it was moved, before any program wrote to it "
        "elsewhere, and start again; a copy needs room on the disk for the whole file. To start afresh "
        "without those writes, move {} away first",
        missing ? "it is missing" : "it is empty", log,
        missing ? "moved or removed, which a new database would throw away"
                : "moved, removed or emptied, which SQLite would throw away on opening an empty file",
        file, log);
}

}  // namespace hl::datastore
