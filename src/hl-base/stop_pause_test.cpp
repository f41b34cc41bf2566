#include "hl-base/stop_pause.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <random>
#include <thread>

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

// A thread that ends, as a datastore worker does, destroys the callbacks of its stop token, and the stop that
// ends it may be running one of them on another thread just then, slowed down by a busy machine. The
// destruction waits for that callback to finish and must hear of it: the worker's end, and a join of it,
// depend on that. The threads wait for each other by spinning, since the library's own waits are in question.
TEST(StopCallback, OneDestroyedWhileAStopRunsItElsewhereHearsOfItsEnd) {
    constexpr int kRounds = 20000;
    struct Shared {
        std::stop_source stops[kRounds];
        std::atomic<int> registered{-1};
        std::atomic<int> gone{-1};
    };
    const auto shared = std::make_shared<Shared>();
    std::thread owner([shared] {
        std::mt19937 random(3);
        for (int round = 0; round < kRounds; ++round) {
            const int length = std::uniform_int_distribution(0, 4000)(random);
            {
                const std::stop_callback callback(shared->stops[round].get_token(), [length] {
                    for (std::atomic<int> spin = 0; spin < length; ++spin) {
                    }
                });
                shared->registered = round;
                while (!shared->stops[round].stop_requested()) std::this_thread::yield();
            }
            shared->gone = round;
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        while (shared->registered != round) std::this_thread::yield();
        shared->stops[round].request_stop();
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (shared->gone != round && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (shared->gone != round) {
            owner.detach();  // it waits for ever, and only the end of the process ends it
            FAIL() << "a callback destroyed in round " << round << " still waits for the end of its run";
        }
    }
    owner.join();
}

}  // namespace
}  // namespace hl
