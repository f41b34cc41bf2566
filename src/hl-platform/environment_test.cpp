#include "hl-platform/environment.h"

#include "hl-platform/known_folders.h"
#include "hl-platform/path.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::platform {
namespace {

TEST(Environment, TellsEmptyFromUnsetAndTextFromInvalidUnicode) {
    for (const std::string& value : {std::string(), std::string("Zoë 😀"), std::string(5000, 'x')}) {
        set_env("HL_TEST_VALUE", value);
        EXPECT_EQ(get_env("HL_TEST_VALUE"), value);
    }
    set_env("HL_TEST_VALUE", "\xED\xA0\x80");
    EXPECT_EQ(get_env("HL_TEST_VALUE"), std::nullopt);
    EXPECT_EQ(path_bytes(get_env_path("HL_TEST_VALUE").value()), "\xED\xA0\x80");
    unset_env("HL_TEST_VALUE");
    EXPECT_FALSE(get_env_path("HL_TEST_VALUE"));
}

// If this fails, the tests that run the programs are writing to the developer's own folders.
TEST(KnownFolders, FollowATemporaryHome) {
    const test::TempHome home;
    const test::ScopedEnvironment here(home.environment());
    EXPECT_EQ(profile_folder(), home.path());
    EXPECT_EQ(local_app_data_folder(), home.local_app_data());
    EXPECT_EQ(roaming_app_data_folder(), home.roaming_app_data());
}

}  // namespace
}  // namespace hl::platform
