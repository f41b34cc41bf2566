#include "hl-platform/socket.h"

#include <winsock2.h>

#include "hl-base/scope_exit.h"
#include "hl-platform/system_win32.h"

namespace hl::platform {

IoResult<> prepare_listening_socket(SocketHandle socket) {
    const BOOL on = TRUE;
    HL_TRY(check(::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                              sizeof on) == 0));
    return check(::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0));
}

IoResult<bool> is_port_free(std::uint16_t port) {
    WSADATA version;
    if (const int code = ::WSAStartup(MAKEWORD(2, 2), &version))
        return fail(system_error(static_cast<DWORD>(code)));
    const ScopeExit release([] { ::WSACleanup(); });

    const SOCKET probe = ::socket(AF_INET, SOCK_STREAM, 0);
    HL_TRY(check(probe != INVALID_SOCKET));
    const ScopeExit close([&] { ::closesocket(probe); });
    HL_TRY(prepare_listening_socket(probe));
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port)};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    if (::WSAGetLastError() == WSAEADDRINUSE) return false;
    return fail(IoError::last());
}

}  // namespace hl::platform
