// Which page may invoke which command. Everything that no grant allows is refused.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/result.h"
#include "hl-desktop/shell/context/permissions.h"

namespace hl::desktop {

// Who makes a call. Both come from the window, never from the script.
struct Caller {
    std::string_view window;
    std::string_view page_address;
};

// A glob pattern for each part of a parsed address.
struct UrlPattern {
    std::string scheme, host, port, path;
};

struct AccessGrant {
    std::optional<UrlPattern> remote_origin;  // none: the pages that are compiled into the program
    std::vector<std::string_view> window_patterns;
};

// A grant with what it grants: "<family>:<identifier>", or the bare identifier for the program's own family.
struct GrantedPermissions {
    AccessGrant grant;
    std::vector<std::string_view> permissions;
};

class CommandAccessTable {
public:
    // Fails for a permission that no manifest has.
    [[nodiscard]] static Result<CommandAccessTable> resolve(const ManifestMap& manifests,
                                                            std::span<const GrantedPermissions> grants);

    [[nodiscard]] bool allows(std::string_view command_key, const Caller& caller) const;

    // Whether the opener hands this address to the system at a page's request.
    [[nodiscard]] bool opener_allows(std::string_view url) const;

private:
    using GrantMap = std::map<std::string, std::vector<AccessGrant>, std::less<>>;

    Result<> add(const ManifestMap& manifests, std::string_view family, std::string_view identifier,
                 const AccessGrant& grant);

    GrantMap allow_map_;
    GrantMap deny_map_;
    std::map<std::string, std::vector<std::string>, std::less<>> family_scopes_;
};

}  // namespace hl::desktop
