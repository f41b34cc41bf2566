#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "hl-platform/socket.h"

namespace hl::platform {

// Lets one thread sleep on a non-blocking socket, and any other thread end that sleep. It costs no
// descriptor. The socket must outlive it.
class SocketWaiter {
public:
    enum class Need { Input, Room };  // input includes a connection to accept
    enum class Outcome { Ready, TimedOut, Interrupted };

    explicit SocketWaiter(SocketHandle socket);
    ~SocketWaiter();
    SocketWaiter(const SocketWaiter&) = delete;
    SocketWaiter& operator=(const SocketWaiter&) = delete;

    // To be called after an operation would have blocked. `Ready` only says that it is worth trying again.
    [[nodiscard]] Outcome wait(Need need, std::optional<std::chrono::milliseconds> timeout);

    // Ends the wait in progress, whose socket is of no further use, and makes every later one end at once.
    void interrupt();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace hl::platform
