#include "hl-desktop/user_config.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::desktop {
namespace {

// Tests may run as root, whom no permission stops; a link to itself cannot be examined by anyone.
TEST(UserConfigFile, IsNotTakenForMissingWhenItCannotBeExamined) {
    const test::TempDir dir;
    std::filesystem::create_symlink("config.toml", dir / "config.toml");
    EXPECT_THAT(test::error_of(load_or_create_config(dir / "config.toml")),
                testing::StartsWith("Failed to read config file: "));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "config.toml"));
}

}  // namespace
}  // namespace hl::desktop
