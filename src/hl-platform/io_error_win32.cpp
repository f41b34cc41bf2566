#include "hl-platform/io_error.h"

#include <array>

#include "hl-base/text.h"
#include "hl-platform/system_win32.h"

namespace hl::platform {
namespace {

// `error_code::message` would be in the ANSI code page.
std::string message_of(std::error_code code) {
    if (code.category() != std::system_category()) return code.message();
    std::array<wchar_t, 1024> message;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          static_cast<DWORD>(code.value()), 0, message.data(),
                                          static_cast<DWORD>(message.size()), nullptr);
    if (length == 0) return "Unknown error";
    return std::string(trim_end(narrow({message.data(), length})));
}

}  // namespace

IoError::IoError(std::error_code code)
    : code_(code), text_(fmt::format("{} (os error {})", message_of(code), code.value())) {}

IoError IoError::last() {
    return system_error(::GetLastError());
}

}  // namespace hl::platform
