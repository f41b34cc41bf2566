#include "hl-platform/environment.h"

#include "hl-platform/path.h"

namespace hl::platform {

std::optional<std::string> get_env(std::string_view name) {
    const auto value = get_env_path(name);
    return value ? path_to_utf8(*value) : std::nullopt;
}

}  // namespace hl::platform
