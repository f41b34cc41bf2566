#include "hl-platform/host_name.h"

#include <array>

#include "hl-base/utf8.h"
#include "hl-platform/system_win32.h"

namespace hl::platform {

std::string host_name() {
    std::array<wchar_t, 256> wide{};
    auto size = static_cast<DWORD>(wide.size());
    if (!::GetComputerNameExW(ComputerNamePhysicalDnsHostname, wide.data(), &size)) return "unknown";
    std::string name = narrow(wide.data());
    return utf8::is_valid(name) ? name : "unknown";
}

}  // namespace hl::platform
