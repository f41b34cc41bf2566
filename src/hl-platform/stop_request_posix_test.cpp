#include <gtest/gtest.h>

#include <csignal>

#include "hl-platform/stop_request.h"
#include "support/results.h"

namespace hl::platform {
namespace {

// Which of the two the calling thread blocks, as the children that it starts inherit them.
std::string blocked_stop_signals() {
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return fmt::format("{}{}", sigismember(&mask, SIGINT) == 1 ? "INT " : "",
                       sigismember(&mask, SIGTERM) == 1 ? "TERM" : "");
}

// The signals wait for the listener's thread, but a child that a library starts, such as the browser, must
// still hear them, as the thread must once the listener is gone.
TEST(StopListener, KeepsTheSignalsBlockedOnlyWhileItListens) {
    ASSERT_EQ(blocked_stop_signals(), "");
    {
        const StopListener listener = test::must(StopListener::start([] {}));
        EXPECT_EQ(blocked_stop_signals(), "INT TERM");
        with_stop_requests_unblocked([] { EXPECT_EQ(blocked_stop_signals(), ""); });
        EXPECT_EQ(blocked_stop_signals(), "INT TERM");
    }
    EXPECT_EQ(blocked_stop_signals(), "");
}

}  // namespace
}  // namespace hl::platform
