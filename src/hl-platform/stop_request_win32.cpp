#include "hl-platform/stop_request.h"

#include <mutex>

#include "hl-platform/system_win32.h"

namespace hl::platform {
namespace {

std::mutex action_mutex;
const std::function<void()>* action = nullptr;

// The system calls this on a new thread for each event.
BOOL WINAPI on_console_event(DWORD event) {
    {
        const std::lock_guard lock(action_mutex);
        if (!action) return FALSE;
        (*action)();
    }
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) ::Sleep(INFINITE);
    return TRUE;
}

}  // namespace

struct StopListener::State {
    std::function<void()> on_request;
};

IoResult<StopListener> StopListener::start(std::function<void()> on_request) {
    // The handler is never taken back: that call can wait for a handler that is running, which ours may be
    // for the rest of the process.
    static const IoResult<> installed = check(::SetConsoleCtrlHandler(on_console_event, TRUE));
    HL_TRY(installed);
    auto state = std::make_unique<State>(std::move(on_request));
    const std::lock_guard lock(action_mutex);
    action = &state->on_request;
    return StopListener(std::move(state));
}

StopListener::StopListener(std::unique_ptr<State> state) : state_(std::move(state)) {}

StopListener::StopListener(StopListener&&) noexcept = default;

StopListener::~StopListener() {
    if (!state_) return;
    const std::lock_guard lock(action_mutex);
    action = nullptr;
}

}  // namespace hl::platform
