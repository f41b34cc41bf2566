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
// a warning for the port. Members that may be meant for the API key but are not read are warned of by name.
[[nodiscard]] Result<LocalServerConfig> read_server_config(bool testing,
                                                           const std::optional<std::filesystem::path>& file);

// Whether the client, given this host, reaches an address that only this computer can reach, as the server
// judges its own: "localhost" in any case, 127.0.0.0/8, ::1 and ::ffff:127.0.0.0/104, in every form that the
// client reads ("127.1", "[::1]", "::ffff:7f00:1"). Only such a host is ever sent the API key.
[[nodiscard]] bool is_loopback_host(std::string_view host);

// Puts an IPv6 address in brackets.
[[nodiscard]] std::string format_host_for_url(std::string_view host);

}  // namespace hl::sync
