#include "hl-program/log_files.h"

#include "hl-platform/file_system.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::program {
namespace {

namespace fs = std::filesystem;
using test::must;

TEST(LogRotation, LeavesAMissingFileAndOneOfExactlyTheLimit) {
    const test::TempDir dir;
    must(rotate_log_file(dir / "app.log", 3));
    must(platform::write_file(dir / "app.log", "123"));
    must(rotate_log_file(dir / "app.log", 3));
    EXPECT_EQ(must(platform::list_folder(dir.path())), std::vector{dir / "app.log"});
}

TEST(LogRotation, KeepsTheFiveNewestAndTouchesNothingElse) {
    const test::TempDir dir;
    // The order of the names is not that of the times.
    auto written = fs::file_time_type::clock::now();
    for (const char* name : {"app.a.log", "app.b.log", "app.c.log", "app.d.log", "app.e.log", "app.f.log",
                             "app.log.bak", "other.a.log"}) {
        must(platform::write_file(dir / name, ""));
        fs::last_write_time(dir / name, written -= std::chrono::hours(1));
    }
    must(platform::write_file(dir / "app.log", "1234"));

    must(rotate_log_file(dir / "app.log", 3));

    const auto files = must(platform::list_folder(dir.path()));
    EXPECT_THAT(files,
                testing::ElementsAre(testing::_, dir / "app.a.log", dir / "app.b.log", dir / "app.c.log",
                                     dir / "app.d.log", dir / "app.log.bak", dir / "other.a.log"));
    EXPECT_EQ(files.front().filename().string().size(),
              std::string_view("app.2025-03-01_14-05-09.log").size());
    EXPECT_EQ(must(platform::read_file(files.front())), "1234");
}

}  // namespace
}  // namespace hl::program
