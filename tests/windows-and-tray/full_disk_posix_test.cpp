// A disk that fills under the tray or the window, as under the daemon.
#include "support/full_disk.h"
#include "support/results.h"
#include "windows-and-tray/virtual_desktop.h"

namespace hl::test {
namespace {

using testing::HasSubstr;

// The batch that is open when the disk fills is answered and lost; the run that lost it must say so as it
// ends.
void expect_lost_writes_told(const VirtualDesktop& desktop, Arguments arguments) {
    const std::uint16_t port = desktop.port();
    Program app(desktop.command(std::move(arguments)));
    ASSERT_TRUE(eventually([&] { return answers(port); }));
    ASSERT_EQ(
        http_post(port, "/api/0/buckets/window", R"({"type":"currentwindow","client":"c","hostname":"h"})")
            .status,
        200);
    const LostBatch lost = lose_a_batch(app.id(), port, desktop.home().server_dir() / "sqlite.db-wal");
    EXPECT_EQ(lost.refused.status, 500);
    const int second = lost.answered;

    const Outcome outcome = app.stop();
    EXPECT_EQ(outcome.exit_code, 1U);
    EXPECT_THAT(outcome.err, HasSubstr(fmt::format("Error: {}{}", second, kLostWrites)));
    EXPECT_THAT(desktop.log(), HasSubstr(fmt::format("{}{}", second, kLostWrites)));
}

TEST(MiniMode, EndsWithOneAfterLosingWritesThatItHadAnsweredAsStored) {
    const VirtualDesktop desktop;
    expect_lost_writes_told(desktop, {"--mini"});
}

TEST(WindowModeOnAFullDisk, EndsWithOneAfterLosingWritesThatItHadAnsweredAsStored) {
    const VirtualDesktop desktop;
    expect_lost_writes_told(desktop, {});
}

}  // namespace
}  // namespace hl::test
