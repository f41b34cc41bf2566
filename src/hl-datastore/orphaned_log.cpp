#include "hl-datastore/orphaned_log.h"

#include "hl-platform/file.h"
#include "hl-platform/file_system.h"
#include "hl-platform/path.h"

namespace hl::datastore {

Result<> refuse_orphaned_log(const std::filesystem::path& database) {
    // SQLite follows links to the database, and keeps the log beside the file that they lead to.
    const std::filesystem::path file = platform::follow_links(database);
    if (platform::path_exists(file)) return {};
    std::filesystem::path log = file;
    log += "-wal";
    auto opened = platform::File::open(log, platform::OpenMode::Read);
    if (!opened) return {};
    const auto size = opened->size();
    if (!size || *size == 0) return {};
    // The log is replayed over whatever file stands under the name: one that a server has written since it
    // was moved would lose those writes.
    return fail(
        "it is missing, but its write-ahead log {} is not empty: it holds writes of a database that was "
        "moved or removed, which a new database would throw away. Put that database back as {} as it was "
        "moved, before any program wrote to it elsewhere, and start again; to start afresh without those "
        "writes, move {} away first",
        log, file, log);
}

}  // namespace hl::datastore
