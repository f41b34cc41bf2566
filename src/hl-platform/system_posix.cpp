/*
 * Writes whole buffers to a descriptor and creates pipes, turning a failed system call into an
 * error result.
 */
#include "hl-platform/system_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace hl::platform {

IoResult<> write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written =
            uninterrupted([&] { return ::write(descriptor, bytes.data(), bytes.size()); });
        if (written == -1 && errno == EAGAIN) {
            // Whoever gave us a standard stream may have made it non-blocking.
            pollfd writable{.fd = descriptor, .events = POLLOUT};
            HL_TRY(check(uninterrupted([&] { return ::poll(&writable, 1, -1); })));
            continue;
        }
        // A write may take only some of the bytes: 4 taken of 10 leave 6 for the next round.
        HL_TRY(check(written));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

IoResult<Pipe> Pipe::create() {
    int ends[2];
    // Setting the flag in the same call leaves no moment in which a child started by another
    // thread could inherit the ends.
    HL_TRY(check(::pipe2(ends, O_CLOEXEC)));
    return Pipe{File(ends[0]), File(ends[1])};
}

}  // namespace hl::platform
