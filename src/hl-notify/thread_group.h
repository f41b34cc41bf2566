#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "hl-base/time.h"

namespace hl::notify {

// Threads that can be waited for with a time limit. Its own threads may start more. Destroying it joins them
// all.
class ThreadGroup {
public:
    ThreadGroup() = default;
    ~ThreadGroup();
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // A thread that cannot be had is fatal.
    void start(std::function<void()> body);

    // False when one is still at work after `limit`.
    [[nodiscard]] bool wait_until_done(Duration limit);

private:
    std::mutex mutex_;
    std::condition_variable one_done_;
    std::size_t running_ = 0;
    std::vector<std::jthread> threads_;  // last, so that they are joined while the rest is still there
};

}  // namespace hl::notify
