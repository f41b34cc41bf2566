// The profile of this process, which decides where its folders are.
#pragma once

#include <string>
#include <string_view>

namespace hl::server {

// To be called before any folder is looked up. A later call with another name is a fatal stop.
void set_profile(std::string_view profile);

// "default" until a profile is set.
[[nodiscard]] std::string stored_profile();

}  // namespace hl::server
