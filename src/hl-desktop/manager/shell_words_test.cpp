#include "hl-desktop/manager/shell_words.h"

#include "support/results.h"

namespace hl::desktop {
namespace {

TEST(ShellWords, SplitsAsAShellDoesWithoutExpanding) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {" \t\n", {}},
        {"  --a  b\tc\n$HOME ~ *", {"--a", "b", "c", "$HOME", "~", "*"}},
        {R"('a b'"c d"e '' "")", {"a bc de", "", ""}},
        {R"(a\ b \' 'c\' "\$\"\\\n" \)", {"a b", "'", "c\\", R"($"\\n)", "\\"}},
        {"a\\\nb \\\n \"c\\\nd\" 'e\\\nf'", {"ab", "cd", "e\\\nf"}},
        {"a#b # it's a comment\nc", {"a#b", "c"}},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(test::must(split_shell_words(text)), words) << text;
    for (const char* text : {"'a", "a \"b", R"("a\")"}) {
        EXPECT_EQ(test::error_of(split_shell_words(text)), "missing closing quote") << text;
    }
}

}  // namespace
}  // namespace hl::desktop
