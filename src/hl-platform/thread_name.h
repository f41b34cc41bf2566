#pragma once

#include <string_view>

namespace hl::platform {

// Names the calling thread for debuggers and process lists. Linux keeps the first 15 bytes.
void set_thread_name(std::string_view name);

}  // namespace hl::platform
