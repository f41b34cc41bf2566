#pragma once

#include <functional>
#include <memory>

#include "hl-base/function_ref.h"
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
// threads that this one starts later, keep the signals blocked until it is gone. Children started through
// `ChildProcess` or the installer get them back; see `with_stop_requests_unblocked` for those that a library
// starts.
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

// Runs `call` with the calling thread taking stop requests as a thread without a listener does: a child that
// a library starts from it, such as the program that opens a URL, inherits no blocked stop request.
void with_stop_requests_unblocked(FunctionRef<void()> call);

}  // namespace hl::platform
