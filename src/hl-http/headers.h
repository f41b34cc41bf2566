#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl::http {

struct Header {
    std::string name;
    std::string value;
};

// Header fields in the order of the message. Names compare without regard to case.
class Headers {
public:
    Headers() = default;
    Headers(std::initializer_list<Header> fields) : fields_(fields) {}

    // The first value of that name.
    [[nodiscard]] std::optional<std::string_view> find(std::string_view name) const;

    void add(std::string_view name, std::string_view value);

    [[nodiscard]] auto begin() const { return fields_.begin(); }
    [[nodiscard]] auto end() const { return fields_.end(); }

private:
    std::vector<Header> fields_;
};

// For values such as `multipart/form-data; boundary="x"`: what stands before the parameters, and one
// parameter without its quotes.
[[nodiscard]] std::string_view without_parameters(std::string_view value);
[[nodiscard]] std::optional<std::string> header_parameter(std::string_view value, std::string_view name);

// "127.0.0.1", "localhost" or "[::1]", byte for byte: a variant such as "localhost." or "LOCALHOST" may be a
// name that someone else's DNS points at this computer.
[[nodiscard]] bool is_loopback_name(std::string_view name);

// The name in a Host value, without the port: "[::1]" of "[::1]:5600". None unless the port is digits or
// nothing, since a value such as "localhost:1@evil.example" or "localhost:1, evil.example" may name
// another host to whoever reads it next.
[[nodiscard]] std::optional<std::string_view> host_name(std::string_view host);

// Whether a Host value names the loopback so, with or without a port.
[[nodiscard]] bool is_loopback_host(std::string_view host);

}  // namespace hl::http
