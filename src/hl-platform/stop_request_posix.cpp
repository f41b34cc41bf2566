#include "hl-platform/stop_request.h"

#include <semaphore.h>

#include <array>
#include <atomic>
#include <csignal>
#include <thread>

#include "hl-platform/system_posix.h"

namespace hl::platform {
namespace {

constexpr std::array kSignals{SIGINT, SIGTERM};

// Posting to a semaphore is among the few things that a signal handler may do. This one is never destroyed,
// since a handler can still be running on another thread when the listener goes.
sem_t requests;

void on_signal(int) {
    const int interrupted_errno = errno;
    ::sem_post(&requests);
    errno = interrupted_errno;
}

}  // namespace

struct StopListener::State {
    std::array<struct sigaction, kSignals.size()> earlier_actions{};
    std::atomic<bool> closing = false;
    std::thread thread;
};

IoResult<StopListener> StopListener::start(std::function<void()> on_request) {
    HL_TRY(check(::sem_init(&requests, 0, 0)));
    auto state = std::make_unique<State>();

    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESTART;
    sigset_t signals;
    sigemptyset(&signals);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        HL_TRY(check(::sigaction(kSignals[i], &action, &state->earlier_actions[i])));
        sigaddset(&signals, kSignals[i]);
    }

    state->thread = std::thread([&closing = state->closing, signals, on_request = std::move(on_request)] {
        // Our parent may have left the signals blocked.
        ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        while (uninterrupted([] { return ::sem_wait(&requests); }) == 0 && !closing) on_request();
    });
    return StopListener(std::move(state));
}

StopListener::StopListener(std::unique_ptr<State> state) : state_(std::move(state)) {}

StopListener::StopListener(StopListener&&) noexcept = default;

StopListener::~StopListener() {
    if (!state_) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &state_->earlier_actions[i], nullptr);
    state_->closing = true;
    ::sem_post(&requests);
    state_->thread.join();
}

}  // namespace hl::platform
