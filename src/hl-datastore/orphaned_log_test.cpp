#include "hl-datastore/orphaned_log.h"

#include <cstdint>

#include "hl-datastore/fixture_test.h"

namespace hl::datastore {
namespace {

constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kLogHeader = 32;
constexpr std::size_t kFrame = 24 + kPageSize;

std::uint32_t page_of_frame(const std::string& log, std::size_t frame) {
    std::uint32_t page = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        page = (page << 8U) | static_cast<unsigned char>(log[kLogHeader + frame * kFrame + i]);
    }
    return page;
}

// The database and its log as a killed server leaves them: the file as of the last checkpoint, and the log
// with what came after it.
struct Killed {
    std::string file;
    std::string log;
};

Killed kill_after(const std::filesystem::path& path, const std::string& last_writes) {
    auto writer = must(sqlite::Connection::open(path, sqlite::Access::Create));
    must(
        writer.execute_batch("PRAGMA page_size = 4096; PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint "
                             "= 0; CREATE TABLE t(x);"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                             "INSERT INTO t SELECT zeroblob(1000) FROM n; PRAGMA wal_checkpoint(TRUNCATE);"));
    must(writer.execute_batch(last_writes));
    std::filesystem::path log = path;
    log += "-wal";
    return {must(platform::read_file(path)), must(platform::read_file(log))};
}

// A checkpoint writes the first page, with the file's new length, before the pages that make it that long,
// and keeps their frames in the log until it ends: a file that a kill or a power cut leaves so is whole,
// while one that a copy cut short lacks pages that the log does not hold.
TEST(OrphanedLog, AFileShortOfItsLengthIsWholeOnlyWhereTheLogHoldsWhatItLacks) {
    const test::TempDir folder;
    const Killed grown =
        kill_after(folder / "grown.db",
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                   "INSERT INTO t SELECT zeroblob(1000) FROM n;");
    std::string first_page;
    for (std::size_t frame = 0; kLogHeader + (frame + 1) * kFrame <= grown.log.size(); ++frame) {
        if (page_of_frame(grown.log, frame) == 1) {
            first_page = grown.log.substr(kLogHeader + frame * kFrame + 24, kPageSize);
        }
    }
    ASSERT_EQ(first_page.size(), kPageSize);

    const std::filesystem::path stopped = folder / "stopped.db";
    must(platform::write_file(stopped, first_page + grown.file.substr(kPageSize)));
    must(platform::write_file(folder / "stopped.db-wal", grown.log));
    EXPECT_TRUE(refuse_orphaned_log(stopped));
    EXPECT_EQ(must(must(sqlite::Connection::open(stopped, sqlite::Access::ReadWrite))
                       .query_value<std::int64_t>("SELECT count(*) FROM t")),
              60);

    const Killed touched = kill_after(folder / "touched.db", "INSERT INTO t VALUES (1);");
    const std::filesystem::path cut = folder / "cut.db";
    const std::string cut_file = touched.file.substr(0, 2 * kPageSize);
    must(platform::write_file(cut, cut_file));
    must(platform::write_file(folder / "cut.db-wal", touched.log));
    EXPECT_THAT(error_of(refuse_orphaned_log(cut)), StartsWith("it is cut short, but its write-ahead log "));
    EXPECT_EQ(must(platform::read_file(cut)), cut_file);
    EXPECT_EQ(must(platform::read_file(folder / "cut.db-wal")), touched.log);
}

}  // namespace
}  // namespace hl::datastore
