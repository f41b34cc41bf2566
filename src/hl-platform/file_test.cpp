#include "hl-platform/file.h"

#include <future>

#include "hl-platform/file_system.h"
#include "support/program.h"
#include "support/puppet.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::platform {
namespace {

using namespace std::chrono_literals;
using test::error_of;
using test::must;

TEST(File, EachModeTreatsAnExistingAndAMissingFileItsOwnWay) {
    const test::TempDir folder;
    const auto path = folder / path_from_utf8("fïle");
    const std::pair<OpenMode, const char*> cases[] = {{OpenMode::Update, "x\nc"},
                                                      {OpenMode::OpenOrCreate, "x\nc"},
                                                      {OpenMode::Create, "x\n"},
                                                      {OpenMode::Append, "abcx\n"}};
    for (const auto& [mode, content] : cases) {
        must(write_file(path, "abc"));
        must(must(File::open(path, mode)).write_all("x\n"));
        EXPECT_EQ(must(read_file(path)), content);
    }
    EXPECT_TRUE(error_of(File::open(path, OpenMode::CreateNew)).is_already_exists());
    EXPECT_FALSE(must(File::open(path, OpenMode::Read)).write_all("x"));

    const IoError missing = error_of(File::open(folder / "missing", OpenMode::Update));
    EXPECT_TRUE(missing.is_not_found());
    EXPECT_THAT(fmt::format("{}", missing), testing::EndsWith(" (os error 2)"));
    EXPECT_TRUE(error_of(File::open(folder / "missing" / "below", OpenMode::Create)).is_not_found());
}

TEST(File, ATemporaryOneReadsBackWhatWasWritten) {
    File file = must(File::temporary());
    must(file.write_all("hello world"));
    EXPECT_EQ(must(file.size()), 11U);
    must(file.seek(6));
    EXPECT_EQ(must(read_to_end(file)), "world");
}

// The folder is the user's choice, and the system's text does not tell which one failed.
TEST(File, ATemporaryOneThatCannotBeMadeNamesItsFolder) {
    const test::TempDir parent;
    const std::filesystem::path missing = parent / "missing";
    const std::string bytes = path_bytes(missing);
    const test::ScopedEnvironment environment({{"TMPDIR", bytes}, {"TMP", bytes}, {"TEMP", bytes}});
    EXPECT_THAT(error_of(File::temporary()).text(),
                testing::EndsWith(fmt::format(") in the temporary folder {}", missing)));
}

TEST(File, TheLockKeepsOutOtherLockersButNoReaderUntilItsFileIsClosed) {
    const test::TempDir folder;
    must(write_file(folder / "lock", "content"));
    std::optional<File> holder = must(File::open(folder / "lock", OpenMode::OpenOrCreate));
    File rival = must(File::open(folder / "lock", OpenMode::OpenOrCreate));
    ASSERT_TRUE(must(holder->try_lock()));
    EXPECT_FALSE(must(rival.try_lock()));
    EXPECT_EQ(must(read_file(folder / "lock")), "content");

    auto waiting = std::async(std::launch::async, [&] { return rival.lock(); });
    EXPECT_EQ(waiting.wait_for(20ms), std::future_status::timeout);
    holder.reset();
    must(waiting.get());
    EXPECT_FALSE(must(must(File::open(folder / "lock", OpenMode::Update)).try_lock()));
}

TEST(File, TheLockKeepsOutAnotherProcessUntilThatOneIsKilled) {
    const test::TempDir folder;
    const auto path = folder / "lock";
    const test::Puppet puppet(folder / "holder", fmt::format("lock {}\nhang", path));
    test::Program holder({puppet.path()});
    holder.wait_for_line("locked");
    File ours = must(File::open(path, OpenMode::OpenOrCreate));
    EXPECT_FALSE(must(ours.try_lock()));

    holder.kill();
    // The system takes the lock back as it tears the process down, which on Windows may trail its end.
    EXPECT_TRUE(test::eventually([&] { return must(ours.try_lock()); }));
    test::Program later({puppet.path()});
    later.wait_for_line("busy");
}

}  // namespace
}  // namespace hl::platform
