/*
 * A stop request sets a flag that stays set and wakes every running pause.
 */
#include "hl-base/stop_pause.h"

namespace hl {

StopPause::StopPause(const std::stop_token& stop)
    : on_stop_(stop, [this] {
          {
              // Held so that the flag cannot change between a waiter's check and its sleep.
              const std::lock_guard lock(mutex_);
              stopped_ = true;
          }
          changed_.notify_all();
      }) {}

bool StopPause::pause(std::chrono::nanoseconds span) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, span, [this] { return stopped_; });
}

bool StopPause::stop_requested() {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

}  // namespace hl
