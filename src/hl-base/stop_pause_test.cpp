#include "hl-base/stop_pause.h"

#include <gtest/gtest.h>

#include <future>

namespace hl {
namespace {

using namespace std::chrono_literals;

TEST(StopPause, AStopEndsAPauseEvenAfterManyHaveRunTheirCourse) {
    for (int round = 0; round < 40; ++round) {
        std::stop_source stop;
        StopPause pause(stop.get_token());
        for (int i = 0; i < 60; ++i) ASSERT_TRUE(pause.pause(100us));

        std::promise<void> pausing;
        auto paused = std::async(std::launch::async, [&] {
            pausing.set_value();
            return pause.pause(24h);
        });
        pausing.get_future().wait();
        stop.request_stop();
        ASSERT_EQ(paused.wait_for(1min), std::future_status::ready) << round;
        EXPECT_FALSE(paused.get());
        EXPECT_TRUE(pause.stop_requested());
        EXPECT_FALSE(pause.pause(24h));
    }
}

}  // namespace
}  // namespace hl
