#include "hl-desktop/logging.h"

#include "support/history.h"
#include "support/temp_dir.h"

namespace hl::desktop {
namespace {

using test::must;

TEST(RotatingLog, StartsAFreshFileAfterTheLineThatPassesTheLimit) {
    const test::TempDir dir;
    test::put_file(dir / "app.log", "old\n");
    auto log = must(RotatingLog::open(dir / "app.log", 8));
    for (const char* line : {"one\n", "two\n", "three\n"}) must(log.append(line));

    const auto files = must(platform::list_folder(dir.path()));
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(must(platform::read_file(files.front())), "old\none\ntwo\n");
    EXPECT_EQ(must(platform::read_file(dir / "app.log")), "three\n");
}

}  // namespace
}  // namespace hl::desktop
