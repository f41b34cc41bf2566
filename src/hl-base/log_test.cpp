/*
 * Installs a sink that collects records in a local vector, logs through `Target`, and compares
 * what arrived. One test covers which rule applies to a target, the other how arguments are
 * escaped. The filter and sink belong to the process, so each test ends by installing an empty
 * pair, before the vector that its sink refers to goes away.
 */
#include "hl-base/log.h"

#include <gmock/gmock.h>

namespace hl::log {
namespace {

TEST(Log, ATargetTakesTheRuleOfTheNearestTargetAboveIt) {
    std::vector<std::string> logged;
    install(
        {.level = Level::Error, .targets = {{"app", Level::Info}, {"app::quiet", Level::Off}}},
        [&](const Record& record) { logged.push_back(fmt::format("{} {}", record.target, record.message)); });

    // No rule for itself or "app::store", so "app" decides and Info passes.
    Target("app::store::worker").info("kept {}", 1);
    Target("app").debug("too detailed");
    // The nearer rule, Off for "app::quiet", beats the one for "app" and silences even errors.
    Target("app::quiet::deep").error("silenced");
    // Sharing leading letters does not make a target a child: the default level Error applies,
    // which drops this record and keeps the next.
    Target("app_lib").info("not below app");
    Target("app_lib").error("kept {}", 2);
    install({}, nullptr);

    EXPECT_THAT(logged, ::testing::ElementsAre("app::store::worker kept 1", "app_lib kept 2"));
}

// Whatever a request, a file or a peer hands over must stay on its own record's line, whichever sink writes
// it.
TEST(Log, TextFromOutsideCannotStartALineOfItsOwn) {
    using namespace std::string_view_literals;
    // Covers line breaks, other control characters, the Unicode line separators, and bytes that
    // are not valid UTF-8, which appear as \x{..}. Backslashes and quotes already in the text stay
    // as they are. The `sv` suffix keeps the embedded NUL, where a plain C string would end.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"T\r\n[2025-01-01 00:00:00 ERROR hl_notify] forged"sv,
         "T\\r\\n[2025-01-01 00:00:00 ERROR hl_notify] forged"},
        {"a\0b\tc\x1b[31m\x7f"sv, R"(a\0b\tc\u{1b}[31m\u{7f})"},
        {"next\u0085line\u2028or\u2029paragraph"sv, R"(next\u{85}line\u{2028}or\u{2029}paragraph)"},
        {"kept: \\n \"é\"\n"sv, "kept: \\n \"é\"\\n"},
        {"Latin-1 \x85 and \x9b[2J, cut \xe2\x80 and \xff"sv,
         R"(Latin-1 \x{85} and \x{9b}[2J, cut \x{e2}\x{80} and \x{ff})"},
    };
    std::vector<std::string> logged;
    install({.level = Level::Info}, [&](const Record& record) { logged.emplace_back(record.message); });
    for (const auto& [text, _] : cases) {
        Target("app").info("{}", text);
        // A width still works on an escaped argument, and the number after it is formatted as a
        // number.
        Target("app").info("{:>3}|{}", std::string(text), 7);
    }
    Target("app").info("our own\n  second line of {}", "one record");
    // Text that the program wrote over lines of its own keeps them, and nothing else.
    const std::string ours = format_escaped("{}\n  | {}", "diagram of", "a line\x1b[2J\n");
    // `ours` had its quoted escape character and line feed escaped already, and the second pass
    // leaves those backslashes alone. The other argument shows that `Lines` spares line feeds
    // only.
    Target("app").info("{}: {}", Lines{ours}, Lines{"\r\x1b[2J\u2028"});
    install({}, nullptr);

    // Each case logs twice, at 2i and 2i + 1, followed by the two records after the loop.
    ASSERT_EQ(logged.size(), 2 * std::size(cases) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(logged[2 * i], cases[i].second);
        EXPECT_EQ(logged[2 * i + 1], fmt::format("{}|7", cases[i].second));
    }
    EXPECT_EQ(logged[2 * std::size(cases)], "our own\n  second line of one record");
    EXPECT_EQ(logged.back(), R"(diagram of
  | a line\u{1b}[2J\n: \r\u{1b}[2J\u{2028})");
}

}  // namespace
}  // namespace hl::log
