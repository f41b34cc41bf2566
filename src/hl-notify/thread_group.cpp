#include "hl-notify/thread_group.h"

#include <system_error>

#include "hl-program/fatal.h"

namespace hl::notify {

ThreadGroup::~ThreadGroup() {
    // Until then one of them might add to the list.
    std::unique_lock lock(mutex_);
    one_done_.wait(lock, [this] { return running_ == 0; });
}

void ThreadGroup::start(std::function<void()> body) {
    const std::lock_guard lock(mutex_);
    ++running_;
    try {
        threads_.emplace_back([this, body = std::move(body)] {
            body();
            const std::lock_guard done(mutex_);
            --running_;
            one_done_.notify_all();
        });
    } catch (const std::system_error& error) {
        program::fatal_stop(fmt::format("failed to spawn thread: {}", error.what()));
    }
}

bool ThreadGroup::wait_until_done(Duration limit) {
    std::unique_lock lock(mutex_);
    return one_done_.wait_for(lock, limit.to_chrono(), [this] { return running_ == 0; });
}

}  // namespace hl::notify
