#include "hl-notify/clock.h"

#include <gtest/gtest.h>

#include <future>

namespace hl::notify {
namespace {

using namespace std::chrono_literals;

// A service waits out many spans before it is asked to stop, and must still stop then.
TEST(SystemClock, AShutdownEndsAWaitAfterManyHaveRunTheirCourse) {
    for (int round = 0; round < 40; ++round) {
        std::stop_source shutdown;
        SystemClock clock(shutdown.get_token());
        for (int i = 0; i < 60; ++i) ASSERT_TRUE(clock.wait(100us));

        std::promise<void> waiting;
        auto waited = std::async(std::launch::async, [&] {
            waiting.set_value();
            return clock.wait(24h);
        });
        waiting.get_future().wait();
        shutdown.request_stop();
        ASSERT_EQ(waited.wait_for(1min), std::future_status::ready) << round;
        EXPECT_FALSE(waited.get());
        EXPECT_TRUE(clock.shutting_down());
    }
}

}  // namespace
}  // namespace hl::notify
