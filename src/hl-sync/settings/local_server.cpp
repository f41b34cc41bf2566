#include "hl-sync/settings/local_server.h"

#include <algorithm>
#include <utility>

#include "hl-base/log.h"
#include "hl-base/text.h"
#include "hl-http/listener.h"
#include "hl-platform/file_system.h"
#include "hl-program/profile.h"
#include "hl-program/toml.h"
#include "hl-server/config.h"
#include "hl-sync/settings/locations.h"
#include "hl-transform/url_host.h"

namespace hl::sync {
namespace {

constexpr log::Target kLog{"hl_sync::settings"};

// In its shortest form, in brackets.
std::optional<std::string> normalized_ipv6(std::string_view host) {
    auto address = transform::parse_special_host(fmt::format("[{}]", host));
    if (!address) return std::nullopt;
    return std::move(*address);
}

void warn_of_unread_keys(const program::TomlNode& root, const std::filesystem::path& path,
                         const LocalServerConfig& config) {
    for (const std::string& warning :
         server::api_key_warnings(root, path, {.key = config.api_key}, "hl-sync sends the server none")) {
        kLog.warn("{}", warning);
    }
}

}  // namespace

Result<LocalServerConfig> read_server_config(bool testing, const std::optional<std::filesystem::path>& file) {
    const auto path = file ? file : server_config_path();
    if (!path) return fail("Could not get hl-server config path");

    LocalServerConfig config{.port = program::default_port(testing)};
    if (!platform::path_exists(*path)) {
        // Taken for no file, a path that the user named would reach whatever server listens on the default
        // port, which may be another profile's, with its history.
        if (file) return fail("The hl-server config file {} given with --config does not exist", *path);
        return config;
    }
    HL_TRY_ASSIGN(const std::string text, error_as_text(platform::read_text_file(*path)));
    // The parser's own text quotes the offending line, which may be the one with the key. Nor does the place
    // lie inside the key, where it would tell how far the key reads.
    const auto root = program::parse_toml(text);
    const auto is_key_name = [](std::string_view key) { return server::names_api_key(key); };
    if (!root) return fail(program::hide_text_under(text, root.error(), is_key_name).summary_in(*path));

    if (const program::TomlNode* port = root->find("port")) {
        const std::optional<std::int64_t> number = port->scalar.as_int64();
        if (number && std::in_range<std::uint16_t>(*number)) {
            config.port = static_cast<std::uint16_t>(*number);
        } else {
            kLog.warn("`port` in {} is not a port number from 0 to 65535; using port {}", *path, config.port);
        }
    }
    const program::TomlNode* auth = root->find("auth");
    if (const program::TomlNode* key = auth ? auth->find("api_key") : nullptr) {
        const std::string* value = key->scalar.as_string();
        if (value && !value->empty()) config.api_key = *value;
    }
    warn_of_unread_keys(*root, *path, config);
    return config;
}

bool is_loopback_host(std::string_view host) {
    // The host as the client writes it in its URL, and so reaches it: "127.1" is 127.0.0.1 there.
    auto reached = transform::parse_special_host(format_host_for_url(host));
    if (!reached) return false;
    if (*reached == "localhost") return true;
    const bool bracketed = reached->starts_with('[');
    return http::is_loopback_address(bracketed ? reached->substr(1, reached->size() - 2) : *reached);
}

std::string format_host_for_url(std::string_view host) {
    return normalized_ipv6(host) ? fmt::format("[{}]", host) : std::string(host);
}

}  // namespace hl::sync
