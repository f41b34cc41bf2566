#include "hl-base/stop_pause.h"

#include <gtest/gtest.h>

#include <future>

namespace hl {
namespace {

using namespace std::chrono_literals;

TEST(StopPause, AStopEndsAPauseEvenAfterManyHaveRunTheirCourse) {
    std::stop_source stop;
    StopPause pause(stop.get_token());
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(pause.pause(100us));

    auto paused = std::async(std::launch::async, [&] { return pause.pause(24h); });
    stop.request_stop();
    ASSERT_EQ(paused.wait_for(1min), std::future_status::ready);
    EXPECT_FALSE(paused.get());
    EXPECT_TRUE(pause.stop_requested());
    EXPECT_FALSE(pause.pause(24h));
}

}  // namespace
}  // namespace hl
