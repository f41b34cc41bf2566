#include "hl-platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "hl-platform/system_posix.h"

namespace hl::platform {
namespace {

int descriptor_of(Stream stream) {
    return stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

IoResult<> write_stream(Stream stream, std::string_view text) {
    static std::mutex out_mutex;
    static std::mutex err_mutex;
    const std::lock_guard lock(stream == Stream::Out ? out_mutex : err_mutex);
    return write_all(descriptor_of(stream), text);
}

IoResult<> write_stream_for_reader(Stream stream, std::string_view text) {
    if (started_without(descriptor_of(stream))) {
        return fail(IoError(std::error_code(EPIPE, std::generic_category())));
    }
    return write_stream(stream, text);
}

bool is_terminal(Stream stream) {
    return ::isatty(descriptor_of(stream)) == 1;
}

bool enable_colors(Stream stream) {
    return is_terminal(stream);
}

}  // namespace hl::platform
