#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

namespace hl {

// Pauses that a stop request cuts short, on any number of threads.
//
// It registers one callback for its whole life. The waits of the standard library that take a stop token
// each register their own, and in the C++ library of the Windows build a stop request no longer wakes a
// later wait once many of those have timed out.
class StopPause {
public:
    explicit StopPause(const std::stop_token& stop);

    // Waits out `span` unless a stop is requested first. False when one has been.
    bool pause(std::chrono::nanoseconds span);

    [[nodiscard]] bool stop_requested();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    std::stop_callback<std::function<void()>> on_stop_;  // last: it may run at once
};

}  // namespace hl
