#include "hl-platform/stop_request.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <csignal>
#include <thread>

#include "hl-platform/system_posix.h"

namespace hl::platform {
namespace {

constexpr std::array kSignals{SIGINT, SIGTERM};

sigset_t stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kSignals) sigaddset(&signals, signal);
    return signals;
}

// The thread that takes the requests. A handler that runs on another thread passes the signal on to it: a
// thread's own signal is among the few things that a handler may send, and the thread then takes it as it
// takes the others. Set before the handler is installed, and taken back only after it is gone.
std::atomic<pthread_t> taker;

void on_signal(int signal) {
    const int interrupted_errno = errno;
    ::pthread_kill(taker.load(), signal);
    errno = interrupted_errno;
}

}  // namespace

// The requests are taken by `sigwait`, never by a handler on whatever thread the system picks: a handler that
// interrupts a thread outside a blocking call may be put off, and ThreadSanitizer's runtime then and again
// dropped the signal for good. So the calling thread, and the threads that it starts later, leave the
// signals blocked for the listener.
struct StopListener::State {
    std::array<struct sigaction, kSignals.size()> earlier_actions{};
    sigset_t unblocked_before{};
    std::atomic<bool> closing = false;
    std::thread thread;
};

IoResult<StopListener> StopListener::start(std::function<void()> on_request) {
    auto state = std::make_unique<State>();
    const sigset_t signals = stop_signals();
    sigset_t earlier_mask;
    ::pthread_sigmask(SIG_BLOCK, &signals, &earlier_mask);
    sigemptyset(&state->unblocked_before);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (sigismember(&earlier_mask, kSignals[i]) == 0) sigaddset(&state->unblocked_before, kSignals[i]);
        ::sigaction(kSignals[i], nullptr, &state->earlier_actions[i]);
    }
    state->thread = std::thread([&closing = state->closing, signals, on_request = std::move(on_request)] {
        for (int signal = 0; ::sigwait(&signals, &signal) == 0 && !closing;) on_request();
    });
    taker = state->thread.native_handle();
    // From here on the destructor undoes what was done, should the handler fail to go in.
    StopListener listener(std::move(state));

    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    for (const int signal : kSignals) HL_TRY(check(::sigaction(signal, &action, nullptr)));
    return listener;
}

StopListener::StopListener(std::unique_ptr<State> state) : state_(std::move(state)) {}

StopListener::StopListener(StopListener&&) noexcept = default;

StopListener::~StopListener() {
    if (!state_) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &state_->earlier_actions[i], nullptr);
    state_->closing = true;
    // Only wakes it: the signal waits for its `sigwait`, which then finds it closing.
    ::pthread_kill(state_->thread.native_handle(), SIGINT);
    state_->thread.join();
    ::pthread_sigmask(SIG_UNBLOCK, &state_->unblocked_before, nullptr);
}

}  // namespace hl::platform
