#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "hl-base/result.h"

namespace hl {

enum class ReceiveError { Timeout, Closed };

// An unbounded first-in-first-out queue between any number of threads.
template <class T>
class Channel {
public:
    // False, and the item is dropped, once the channel is closed.
    bool send(T item) {
        {
            const std::lock_guard lock(mutex_);
            if (closed_) return false;
            items_.push_back(std::move(item));
        }
        ready_.notify_one();
        return true;
    }

    // Waits for the next item. None when the channel is closed and all that was sent has been received.
    [[nodiscard]] std::optional<T> receive() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return has_news(); });
        return pop();
    }

    [[nodiscard]] Result<T, ReceiveError> receive_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_until(lock, deadline, [this] { return has_news(); }))
            return fail(ReceiveError::Timeout);
        if (auto item = pop()) return std::move(*item);
        return fail(ReceiveError::Closed);
    }

    [[nodiscard]] Result<T, ReceiveError> receive_for(std::chrono::steady_clock::duration timeout) {
        return receive_until(std::chrono::steady_clock::now() + timeout);
    }

    // Never waits.
    [[nodiscard]] std::optional<T> try_receive() {
        const std::lock_guard lock(mutex_);
        return pop();
    }

    // How many items wait to be received.
    [[nodiscard]] std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return items_.size();
    }

    // Refuses further items and wakes every receiver.
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_all();
    }

private:
    [[nodiscard]] bool has_news() const { return closed_ || !items_.empty(); }

    std::optional<T> pop() {
        if (items_.empty()) return std::nullopt;
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        return item;
    }

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> items_;
    bool closed_ = false;
};

}  // namespace hl
