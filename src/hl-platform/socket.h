#pragma once

#include <cstdint>

#include "hl-platform/io_error.h"

namespace hl::platform {

// A descriptor or a SOCKET.
using SocketHandle = std::uintptr_t;

// To be called before the socket is bound. Nobody else can then listen on its port, a restarted program can
// have the port again at once, and children do not inherit the socket.
[[nodiscard]] IoResult<> prepare_listening_socket(SocketHandle socket);

// Whether such a socket could listen on that port of 127.0.0.1 now. The only failure that counts as "no" is
// that the port is in use; any other is an error.
[[nodiscard]] IoResult<bool> is_port_free(std::uint16_t port);

}  // namespace hl::platform
