// What the POSIX side's files share.
#pragma once

#include <cerrno>

#include "hl-platform/file.h"
#include "hl-platform/io_error.h"

namespace hl::platform {

// Repeats a system call for as long as a signal interrupts it.
template <class Call>
auto uninterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) return result;
    }
}

// The outcome of a call that returns -1 on failure.
[[nodiscard]] inline IoResult<> check(long long result) {
    if (result == -1) return fail(IoError::last());
    return {};
}

[[nodiscard]] inline int descriptor(const File& file) {
    return static_cast<int>(file.handle());
}

// Takes over what a call that opens a descriptor returned.
[[nodiscard]] inline IoResult<File> adopt(int opened) {
    HL_TRY(check(opened));
    return File(opened);
}

[[nodiscard]] IoResult<> write_all(int descriptor, std::string_view bytes);

// Whether the process was started with this standard descriptor closed; `prepare_process` has since put the
// null device there.
[[nodiscard]] bool started_without(int standard_descriptor);

// Both ends close on exec.
struct Pipe {
    [[nodiscard]] static IoResult<Pipe> create();

    File reader;
    File writer;
};

}  // namespace hl::platform
