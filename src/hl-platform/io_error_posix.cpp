#include "hl-platform/io_error.h"

#include <cerrno>

namespace hl::platform {

IoError::IoError(std::error_code code)
    : code_(code), text_(fmt::format("{} (os error {})", code.message(), code.value())) {}

IoError IoError::last() {
    return IoError(std::error_code(errno, std::generic_category()));
}

}  // namespace hl::platform
