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

// The signals wait for the listener's thread while it listens, and the thread hears them again once it is
// gone, as the children that it starts later do.
TEST(StopListener, KeepsTheSignalsBlockedOnlyWhileItListens) {
    ASSERT_EQ(blocked_stop_signals(), "");
    {
        const StopListener listener = test::must(StopListener::start([] {}));
        EXPECT_EQ(blocked_stop_signals(), "INT TERM");
    }
    EXPECT_EQ(blocked_stop_signals(), "");
}

}  // namespace
}  // namespace hl::platform
