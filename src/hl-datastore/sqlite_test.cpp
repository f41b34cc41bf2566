/*
 * Exercises the SQLite wrapper on in-memory databases and a temporary folder, comparing values
 * read back and exact error messages. Each test opens its own database, so no state passes between
 * them.
 */
#include "hl-datastore/sqlite.h"

#include "hl-datastore/fixture_test.h"
#include "hl-datastore/read_only.h"

namespace hl::datastore::sqlite {
namespace {

Connection in_memory() {
    return must(Connection::open(":memory:", Access::Create));
}

TEST(Sqlite, KeepsEmptyTextsAndZeroBytesApartFromNull) {
    Connection db = in_memory();
    // The explicit length keeps all three bytes; without it the string would end at the zero byte
    // and hold only "a".
    const std::string with_zero("a\0b", 3);
    EXPECT_EQ(must(db.query_value<std::string>("SELECT ?1", with_zero)), with_zero);
    // A default string_view has a null data pointer, which SQLite would bind as NULL if it were
    // passed on as it is.
    EXPECT_EQ(must(db.query_value<std::optional<std::string>>("SELECT ?1", std::string_view())), "");
    EXPECT_EQ(must(db.query_value<std::optional<std::string>>("SELECT ?1", std::optional<int>())),
              std::nullopt);
}

TEST(Sqlite, RefusesWhatItWouldHaveToConvertOrGuess) {
    Connection db = in_memory();
    EXPECT_EQ(error_of(db.query_value<std::int64_t>("SELECT '5' AS n")).message,
              "Invalid type Text in column n");
    EXPECT_EQ(error_of(db.query_value<std::string>("SELECT NULL AS n")).message,
              "Invalid type Null in column n");
    // SQLite's cast relabels the blob as text without checking its encoding, so the bad byte gets
    // as far as the column read.
    EXPECT_EQ(error_of(db.query_value<std::string>("SELECT CAST(x'ff' AS TEXT) AS n")).message,
              "Invalid UTF-8 in column n");
    EXPECT_EQ(error_of(db.query_value<std::int64_t>("SELECT 1 WHERE 0")).message, "Query returned no rows");
    // The second value has no placeholder; bind only notes that failure, and the step inside
    // query_row reports it.
    EXPECT_FALSE(db.query_value<std::int64_t>("SELECT ?1", 1, 2));
}

// A name that is there but is no regular file is refused before SQLite opens it, and says why; a pipe would
// have held the open for good.
TEST(Sqlite, RefusesAFolderInEveryWayOfOpening) {
    const test::TempDir temp;
    const std::filesystem::path folder = temp / "sync.db";
    must(platform::create_folder(folder));
    const std::string reason = fmt::format("not a regular file: {}", folder);
    for (const Access access : {Access::ReadOnly, Access::ReadWrite, Access::Create}) {
        EXPECT_EQ(error_of(Connection::open(folder, access)).message, reason);
    }
    EXPECT_EQ(error_of(open_read_only(folder)).message, reason);
}

TEST(Sqlite, OneTextServesTwoStatementsAtOnce) {
    Connection db = in_memory();
    // This statement stays on its row while the same text is prepared again. Were both to share
    // one handle, binding 2 would reset it and the read below could not give 1.
    const Statement outer = must(db.query_row("SELECT ?1", 1));
    EXPECT_EQ(must(db.query_value<std::int64_t>("SELECT ?1", 2)), 2);
    std::int64_t value = 0;
    must(outer.read_row(value));
    EXPECT_EQ(value, 1);
}

}  // namespace
}  // namespace hl::datastore::sqlite
