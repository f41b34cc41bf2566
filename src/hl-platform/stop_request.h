#pragma once

#include <functional>
#include <memory>

#include "hl-platform/io_error.h"

namespace hl::platform {

// While it lives, a request to stop (SIGINT or SIGTERM; a console control event) calls an action instead of
// ending the process. There is one at a time, and it may be made after other threads have started.
//
// The action runs once for each request, on another thread, and should only pass the word on. Windows ends a
// process as soon as it has answered that its console closes, so that answer is held back until `main`
// returns.
//
// Elsewhere the requests are taken on the listener's own thread, and the thread that starts it, with the
// threads that this one starts later, keep the signals blocked until it is gone. Children get them back:
// `ChildProcess`, the installer and Qt's processes start theirs with none blocked.
class StopListener {
public:
    [[nodiscard]] static IoResult<StopListener> start(std::function<void()> on_request);

    StopListener(StopListener&&) noexcept;
    // Waits for an action that is under way. On the thread that started it.
    ~StopListener();

private:
    struct State;
    explicit StopListener(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace hl::platform
