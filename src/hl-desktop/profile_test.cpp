#include "hl-desktop/profile.h"

#include "support/program.h"
#include "support/results.h"

namespace hl::desktop {
namespace {

TEST(Profile, ComesFromTheOptionThenTheFlagThenTheVariable) {
    struct Case {
        std::optional<std::string> option;
        bool testing;
        std::optional<std::string> variable;
        const char* outcome;
    };
    const Case cases[] = {
        {{}, false, {}, "default"},
        {{}, false, "", "default"},
        {{}, false, "home", "home"},
        {{}, true, "Bad", "testing"},
        {"work", false, "Bad", "work"},
        {"testing", true, {}, "testing"},
        {{}, false, "Bad", "profile name must be lowercase"},
        {"", true, {}, "profile name must not be empty"},
        {"work",
         true,
         {},
         "--testing conflicts with --profile work: --testing is an alias for --profile testing"},
    };
    for (const Case& c : cases) {
        const test::ScopedEnvironment environment(test::EnvironmentChanges{{"HL_PROFILE", c.variable}});
        const auto profile = resolve_profile(c.option, c.testing);
        EXPECT_EQ(profile ? *profile : profile.error(), c.outcome);
    }
}

TEST(Profile, IsFoundInACommandAsTwoWholeWords) {
    EXPECT_TRUE(command_selects_profile(R"("C:\a b\hl-desktop.exe" --profile "work")", "work"));
    EXPECT_TRUE(command_selects_profile("<string>--profile</string>\n<string>work</string>", "work"));
    EXPECT_FALSE(command_selects_profile("app --profile work2", "work"));
    EXPECT_FALSE(command_selects_profile("app --profile=work", "work"));
    EXPECT_FALSE(command_selects_profile("app --profile default", "default"));
}

}  // namespace
}  // namespace hl::desktop
