// How to reach a server that runs on this computer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/result.h"

namespace hl::sync {

struct LocalServerConfig {
    std::uint16_t port = 0;
    std::optional<std::string> api_key;
};

// From `file`, else from the stored profile's server configuration. A `file` that is not there is an error;
// the profile's missing file gives the defaults, and a value that the server would not take the default, with
// a warning for the port.
[[nodiscard]] Result<LocalServerConfig> read_server_config(bool testing,
                                                           const std::optional<std::filesystem::path>& file);

// "localhost", 127.x.x.x or ::1, judged by the text alone. Only such a host is ever sent the API key.
[[nodiscard]] bool is_loopback_host(std::string_view host);

// Puts an IPv6 address in brackets.
[[nodiscard]] std::string format_host_for_url(std::string_view host);

}  // namespace hl::sync
