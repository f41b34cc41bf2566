#include "sync/device_test.h"

namespace hl::test {
namespace {

using SharedLinks = SharedFolder;

TEST_F(SharedLinks, CleaningNeverFollowsOneOutOfTheFolder) {
    put_history(temp / "elsewhere" / "sync.db", {1});
    must(platform::create_folder(shared));
    fs::create_directory_symlink(temp / "elsewhere", shared / "laptop");

    const Outcome outcome = run(laptop.command({"status", "--clean-legacy"}));
    EXPECT_EQ(outcome.exit_code, 1U);
    EXPECT_THAT(outcome.out,
                testing::HasSubstr("/elsewhere/sync.db through a symlink; refusing to modify it\n"));
}

}  // namespace
}  // namespace hl::test
