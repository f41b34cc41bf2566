// The index of a write-ahead log whose pages cannot be given their place on the disk. A full disk does that
// to a file with holes in it, which only a file system with blocks smaller than a page leaves; under a test,
// a page of the mapping past the end of the file stands in for it: a write there raises the same signal.
#include "hl-datastore/file_layer.h"

#include <sqlite3.h>

#include <cstdlib>

#include "hl-datastore/sqlite.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::datastore::sqlite {
namespace {

namespace fs = std::filesystem;
using test::must;

sqlite3_vfs* system_files = nullptr;
const sqlite3_io_methods* system_methods = nullptr;
sqlite3_io_methods shrinking_methods{};
fs::path index_file;

// The index is cut back to nothing right after it is mapped.
int map_then_shrink(sqlite3_file* file, int region, int size, int extend, void volatile** pages) {
    const int mapped = system_methods->xShmMap(file, region, size, extend, pages);
    if (mapped == SQLITE_OK && *pages != nullptr) fs::resize_file(index_file, 0);
    return mapped;
}

int open_shrinking(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    const int opened = system_files->xOpen(system_files, name, file, flags, out_flags);
    if (opened == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) != 0 && file->pMethods != nullptr) {
        index_file = fs::path(name).string() + "-shm";
        system_methods = file->pMethods;
        shrinking_methods = *system_methods;
        shrinking_methods.xShmMap = map_then_shrink;
        file->pMethods = &shrinking_methods;
    }
    return opened;
}

sqlite3_vfs& shrinking_files() {
    static sqlite3_vfs vfs = [] {
        system_files = sqlite3_vfs_find("unix");
        sqlite3_vfs copy = *system_files;
        copy.zName = "shrinking-index";
        copy.pNext = nullptr;
        copy.xOpen = open_shrinking;
        return copy;
    }();
    return vfs;
}

TEST(FileLayer, AnIndexPageWithoutRoomOnTheDiskFailsTheStatementInsteadOfEndingTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const test::TempDir dir;
    const fs::path database = dir / "sqlite.db";
    {
        auto connection = must(Connection::open(database, Access::Create));
        must(connection.execute_batch(
            "PRAGMA journal_mode = WAL; CREATE TABLE t(x); INSERT INTO t VALUES (1)"));
    }
    static sqlite3_vfs& guarded = guard_file_layer(shrinking_files(), "guarded-shrinking-index");
    const std::string uri = fmt::format("file:{}?vfs={}", database.string(), guarded.zName);

    // The first read maps the index and writes its header.
    EXPECT_EXIT(
        {
            auto connection = must(Connection::open(uri, Access::Create));
            const auto count = connection.query_value<std::int64_t>("SELECT count(*) FROM t");
            std::_Exit(!count && count.error().code == SQLITE_FULL ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");

    auto connection = must(Connection::open(database, Access::ReadWrite));
    EXPECT_EQ(must(connection.query_value<std::int64_t>("SELECT count(*) FROM t")), 1);
}

}  // namespace
}  // namespace hl::datastore::sqlite
