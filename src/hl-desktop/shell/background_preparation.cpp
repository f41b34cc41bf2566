#include "hl-desktop/shell/background_preparation.h"

#include <memory>

namespace hl::desktop {

BackgroundPreparation::BackgroundPreparation(UserConfig config, CliArgs args)
    : thread_([this, config = std::move(config), args = std::move(args)] {
          const StoreWait wait{.give_up = give_up_.get_token(), .on_wait = [this](const auto& database) {
                                   const std::lock_guard lock(mutex_);
                                   waiting_for_ = database;
                                   changed_.notify_all();
                               }};
          auto outcome = prepare_server(config, args, wait);
          std::unique_lock lock(mutex_);
          ended_ = true;
          outcome_ = std::move(outcome);
          changed_.notify_all();
          if (toolkit_) hand_on(lock);
      }) {}

BackgroundPreparation::~BackgroundPreparation() {
    give_up_.request_stop();
    thread_.join();
}

std::optional<BackgroundPreparation::Outcome> BackgroundPreparation::outcome_unless_waiting() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return outcome_ || (waiting_for_ && !given_up_); });
    if (!outcome_) return std::nullopt;
    return std::exchange(outcome_, std::nullopt);
}

std::filesystem::path BackgroundPreparation::waiting_for() {
    const std::lock_guard lock(mutex_);
    return waiting_for_.value_or(std::filesystem::path());
}

void BackgroundPreparation::when_done(Toolkit& toolkit, std::function<void(Outcome)> take) {
    std::unique_lock lock(mutex_);
    toolkit_ = &toolkit;
    take_ = std::move(take);
    if (outcome_) hand_on(lock);
}

bool BackgroundPreparation::give_up() {
    const std::lock_guard lock(mutex_);
    if (ended_) return false;
    given_up_ = true;
    give_up_.request_stop();
    changed_.notify_all();
    return true;
}

bool BackgroundPreparation::given_up() {
    const std::lock_guard lock(mutex_);
    return given_up_;
}

// A task is copied, and the outcome cannot be.
void BackgroundPreparation::hand_on(std::unique_lock<std::mutex>& lock) {
    auto outcome = std::make_shared<Outcome>(std::move(*outcome_));
    outcome_.reset();
    Toolkit::Task task = [take = take_, outcome] { take(std::move(*outcome)); };
    lock.unlock();
    toolkit_->post(std::move(task));
}

}  // namespace hl::desktop
