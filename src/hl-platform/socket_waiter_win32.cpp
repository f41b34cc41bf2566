#include "hl-platform/socket_waiter.h"

#include <winsock2.h>

#include <array>

namespace hl::platform {

struct SocketWaiter::State {
    SOCKET socket;
    WSAEVENT interrupted = WSACreateEvent();
    WSAEVENT changed = WSACreateEvent();
};

SocketWaiter::SocketWaiter(SocketHandle socket) : state_(new State{socket}) {
    WSAEventSelect(socket, state_->changed, FD_ACCEPT | FD_READ | FD_WRITE | FD_CLOSE);
}

SocketWaiter::~SocketWaiter() {
    WSAEventSelect(state_->socket, nullptr, 0);
    WSACloseEvent(state_->changed);
    WSACloseEvent(state_->interrupted);
}

// Windows reports each change once, whatever is needed, and the operation that would have blocked has armed
// the next.
SocketWaiter::Outcome SocketWaiter::wait(Need /*need*/, std::optional<std::chrono::milliseconds> timeout) {
    const std::array events{state_->interrupted, state_->changed};
    const DWORD woken =
        WSAWaitForMultipleEvents(static_cast<DWORD>(events.size()), events.data(), FALSE,
                                 timeout ? static_cast<DWORD>(timeout->count()) : WSA_INFINITE, FALSE);
    if (woken == WSA_WAIT_TIMEOUT) return Outcome::TimedOut;
    if (woken != WSA_WAIT_EVENT_0 + 1) return Outcome::Interrupted;
    WSANETWORKEVENTS changes;
    WSAEnumNetworkEvents(state_->socket, state_->changed, &changes);  // resets the event
    return Outcome::Ready;
}

void SocketWaiter::interrupt() {
    WSASetEvent(state_->interrupted);
}

}  // namespace hl::platform
