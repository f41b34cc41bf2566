#include "hl-platform/host_name.h"

#include <unistd.h>

#include <array>

#include "hl-base/utf8.h"

namespace hl::platform {

std::string host_name() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0 || !utf8::is_valid(name.data())) return "unknown";
    return name.data();
}

}  // namespace hl::platform
