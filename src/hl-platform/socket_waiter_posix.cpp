#include "hl-platform/socket_waiter.h"

#include <poll.h>
#include <sys/socket.h>

#include <atomic>

namespace hl::platform {

struct SocketWaiter::State {
    int socket;
    // Each side sets its own flag before it reads the other's, so at least one of them sees both.
    std::atomic<bool> waiting = false;
    std::atomic<bool> interrupted = false;
};

SocketWaiter::SocketWaiter(SocketHandle socket) : state_(new State{static_cast<int>(socket)}) {}

SocketWaiter::~SocketWaiter() = default;

SocketWaiter::Outcome SocketWaiter::wait(Need need, std::optional<std::chrono::milliseconds> timeout) {
    pollfd entry{.fd = state_->socket, .events = need == Need::Input ? short{POLLIN} : short{POLLOUT}};
    state_->waiting = true;
    const int ready =
        state_->interrupted ? 0 : poll(&entry, 1, timeout ? static_cast<int>(timeout->count()) : -1);
    state_->waiting = false;
    if (state_->interrupted) return Outcome::Interrupted;
    return ready == 0 ? Outcome::TimedOut : Outcome::Ready;
}

void SocketWaiter::interrupt() {
    state_->interrupted = true;
    if (state_->waiting) shutdown(state_->socket, SHUT_RDWR);
}

}  // namespace hl::platform
