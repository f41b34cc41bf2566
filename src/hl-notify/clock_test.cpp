#include "hl-notify/clock.h"

#include <gtest/gtest.h>

#include <future>

namespace hl::notify {
namespace {

using namespace std::chrono_literals;

// How the pause itself holds up under many waits is the concern of its own test; here it is what the
// service sees of a shutdown.
TEST(SystemClock, WaitsUntilTheShutdownAndNotAfterIt) {
    std::stop_source shutdown;
    SystemClock clock(shutdown.get_token());
    EXPECT_FALSE(clock.shutting_down());
    EXPECT_TRUE(clock.wait(Duration(100us)));

    std::promise<void> waiting;
    auto waited = std::async(std::launch::async, [&] {
        waiting.set_value();
        clock.wait_for_shutdown();
    });
    waiting.get_future().wait();
    shutdown.request_stop();
    ASSERT_EQ(waited.wait_for(1min), std::future_status::ready);

    EXPECT_TRUE(clock.shutting_down());
    EXPECT_FALSE(clock.wait(Duration(24h)));
}

TEST(SystemClock, OneWithoutAShutdownNeverShutsDown) {
    SystemClock clock;
    EXPECT_FALSE(clock.shutting_down());
    EXPECT_TRUE(clock.wait(Duration(100us)));
}

}  // namespace
}  // namespace hl::notify
