#include "hl-program/profile.h"

#include "support/results.h"

namespace hl::program {
namespace {

TEST(ProfileName, IsRefusedByTheFirstRuleThatItBreaks) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "profile name must not be empty"},
        {"é" + std::string(31, 'a'), "profile name too long (33 chars, max 32)"},
        {"9lives", "profile name must start with a letter, got '9'"},
        {"éa", "profile name must start with a letter, got 'é'"},
        {"A/../b", "invalid character '/' in profile name"},
        {"aé", "invalid character 'é' in profile name"},
        {"Work", "profile name must be lowercase"},
    };
    for (const auto& [name, message] : cases) {
        EXPECT_EQ(test::error_of(validate_profile_name(name, ProfileStart::Letter)), message);
    }
    EXPECT_TRUE(validate_profile_name("a-1_" + std::string(28, 'z'), ProfileStart::Letter));
}

TEST(ProfileName, MayBeginWithADigitWhereThatIsAllowed) {
    EXPECT_TRUE(validate_profile_name("9lives", ProfileStart::LetterOrDigit));
    EXPECT_EQ(test::error_of(validate_profile_name("-x", ProfileStart::LetterOrDigit)),
              "profile name must start with a letter or digit, got '-'");
}

}  // namespace
}  // namespace hl::program
