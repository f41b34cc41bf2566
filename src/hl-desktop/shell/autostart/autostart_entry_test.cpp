#include "hl-desktop/shell/autostart/autostart_entry.h"

#include "support/results.h"

namespace hl::desktop {
namespace {

TEST(AutostartEntry, SplitsOffAQuotedOrBareExecutable) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(  "C:\a b\x.exe" -p "q r")", R"(C:\a b\x.exe| -p "q r")"},
        {"/opt/å\u00A0rest", "/opt/å|\u00A0rest"},
        {"bare", "bare|"},
        {R"("x.exe"--glued)", "none"},
        {R"("unclosed)", "none"},
        {R"("" -p)", "none"},
        {" \t", "none"},
    };
    for (const auto& [command, expected] : cases) {
        const auto parts = split_autostart_command(command);
        EXPECT_EQ(parts ? fmt::format("{}|{}", parts->executable, parts->rest) : "none", expected) << command;
    }
}

TEST(AutostartEntry, RepointsOnlyBetweenOurOwnPrograms) {
    EXPECT_EQ(test::must(repoint_autostart_command("/a/hl-1.0.AppImage -v", "/b/hl")), R"("/b/hl" -v)");
    EXPECT_FALSE(repoint_autostart_command(R"(C:\HL-Desktop.exe)", "/b/hl-desktop"));
    EXPECT_FALSE(repoint_autostart_command("hl-desktop", "/b/renamed"));
    EXPECT_FALSE(repoint_autostart_command("hl-desktop", "/b\" --evil \"/hl-desktop"));
    EXPECT_FALSE(repoint_autostart_command("hl-desktop", "/b\nExec=evil/hl-desktop"));
}

}  // namespace
}  // namespace hl::desktop
