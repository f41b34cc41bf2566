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

// Windows reports a change once and then only after the call that it answers has failed again, and Wine loses
// some of those reports when a busy machine accepts many connections. So each wait selects anew, which
// reports later changes, and asks about the state itself, which covers what was ready before. It waits only
// for what is needed.
SocketWaiter::Outcome SocketWaiter::wait(Need need, std::optional<std::chrono::milliseconds> timeout) {
    const long wanted = need == Need::Input ? FD_ACCEPT | FD_READ | FD_CLOSE : FD_WRITE | FD_CLOSE;
    WSAResetEvent(state_->changed);
    WSAEventSelect(state_->socket, state_->changed, wanted);
    WSAPOLLFD entry{.fd = state_->socket,
                    .events = need == Need::Input ? short{POLLRDNORM} : short{POLLWRNORM},
                    .revents = 0};
    if (WSAPoll(&entry, 1, 0) > 0) WSASetEvent(state_->changed);

    const std::array events{state_->interrupted, state_->changed};
    const DWORD woken =
        WSAWaitForMultipleEvents(static_cast<DWORD>(events.size()), events.data(), FALSE,
                                 timeout ? static_cast<DWORD>(timeout->count()) : WSA_INFINITE, FALSE);
    if (woken == WSA_WAIT_TIMEOUT) return Outcome::TimedOut;
    return woken == WSA_WAIT_EVENT_0 + 1 ? Outcome::Ready : Outcome::Interrupted;
}

void SocketWaiter::interrupt() {
    WSASetEvent(state_->interrupted);
}

}  // namespace hl::platform
