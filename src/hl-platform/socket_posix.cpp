#include "hl-platform/socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "hl-platform/system_posix.h"

namespace hl::platform {

IoResult<> prepare_listening_socket(SocketHandle socket) {
    const int listener = static_cast<int>(socket);
    const int on = 1;
    HL_TRY(check(::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on)));
    return check(::fcntl(listener, F_SETFD, FD_CLOEXEC));
}

IoResult<bool> is_port_free(std::uint16_t port) {
    HL_TRY_ASSIGN(const File probe, adopt(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)));
    HL_TRY(prepare_listening_socket(static_cast<SocketHandle>(probe.handle())));
    const sockaddr_in address{
        .sin_family = AF_INET, .sin_port = htons(port), .sin_addr{htonl(INADDR_LOOPBACK)}};
    if (::bind(descriptor(probe), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno == EADDRINUSE) return false;
    return fail(IoError::last());
}

}  // namespace hl::platform
