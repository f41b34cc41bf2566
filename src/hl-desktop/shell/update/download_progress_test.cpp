/*
 * Feeds pieces of chosen sizes to DownloadProgress and collects what it lets through.
 */
#include "hl-desktop/shell/update/download_progress.h"

#include "support/results.h"

namespace hl::desktop {
namespace {

using testing::ElementsAre;

TEST(DownloadProgress, ReportsEachStepOfAKnownSizeOnce) {
    DownloadProgress progress;
    std::vector<std::uint64_t> logged;
    std::vector<double> shown;
    // The running totals are 200, 204, 212, 800 and 1200 of 800, or 25, 25.5, 26.5, 100 and 150
    // percent. 25.5 adds no whole percent, and the last is capped at 100, which was shown already.
    for (const unsigned length : {200U, 4U, 8U, 588U, 400U}) {
        const auto step = progress.advance(length, 800);
        if (step.decile_to_log) logged.push_back(*step.decile_to_log);
        if (step.percent_to_show) shown.push_back(*step.percent_to_show);
    }
    EXPECT_THAT(logged, ElementsAre(20, 100));
    EXPECT_THAT(shown, ElementsAre(25, 26.5, 100));
    EXPECT_EQ(DownloadProgress().advance(0, 0).decile_to_log, 0U);
    EXPECT_EQ(DownloadProgress().advance(1, 0).decile_to_log, 100U);
}

TEST(DownloadProgress, CountsBytesOfAnUnknownSizeEvery256KiB) {
    DownloadProgress progress;
    std::vector<std::uint64_t> shown;
    // The second piece ends one byte short of 256 KiB after the first count, and the third
    // supplies that byte.
    for (const unsigned length : {10U, 262'143U, 1U, 262'143U}) {
        if (progress.advance(length, std::nullopt).show_byte_count) shown.push_back(progress.downloaded());
    }
    EXPECT_THAT(shown, ElementsAre(10, 262'154));
}

}  // namespace
}  // namespace hl::desktop
