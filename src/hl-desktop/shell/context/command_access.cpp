#include "hl-desktop/shell/context/command_access.h"

#include <algorithm>

#include "hl-desktop/shell/context/glob.h"
#include "hl-desktop/shell/context/window_names.h"
#include "hl-transform/url.h"

namespace hl::desktop {
namespace {

template <class Patterns>
bool any_glob_matches(const Patterns& patterns, std::string_view text) {
    return std::ranges::any_of(patterns,
                               [&](std::string_view pattern) { return glob_matches(pattern, text); });
}

bool origin_matches(const std::optional<UrlPattern>& remote, const transform::Url& page) {
    if (!remote) return std::ranges::find(kOwnSchemes, page.scheme) != kOwnSchemes.end();
    return glob_matches(remote->scheme, page.scheme) && glob_matches(remote->host, page.host) &&
           glob_matches(remote->port, page.port ? std::to_string(*page.port) : "") &&
           glob_matches(remote->path, page.path);
}

}  // namespace

Result<CommandAccessTable> CommandAccessTable::resolve(const ManifestMap& manifests,
                                                       std::span<const GrantedPermissions> grants) {
    CommandAccessTable table;
    for (const auto& [grant, permissions] : grants) {
        for (const std::string_view reference : permissions) {
            // A family key may hold colons, an identifier never does.
            const std::size_t colon = reference.rfind(':');
            HL_TRY(colon == std::string_view::npos ? table.add(manifests, kAppFamily, reference, grant)
                                                   : table.add(manifests, reference.substr(0, colon),
                                                               reference.substr(colon + 1), grant));
        }
    }
    return table;
}

Result<> CommandAccessTable::add(const ManifestMap& manifests, std::string_view family,
                                 std::string_view identifier, const AccessGrant& grant) {
    const auto manifest = manifests.find(family);
    if (manifest == manifests.end()) return fail("unknown command family {}", family);
    const auto& [permissions, default_group] = manifest->second;
    if (identifier == "default") {
        for (const std::string& member : default_group) HL_TRY(add(manifests, family, member, grant));
        return {};
    }

    const auto permission = permissions.find(identifier);
    if (permission == permissions.end()) return fail("unknown permission {}:{}", family, identifier);
    const auto& [allowed, denied, urls] = permission->second;
    for (const std::string& command : allowed) allow_map_[command_key(family, command)].push_back(grant);
    for (const std::string& command : denied) deny_map_[command_key(family, command)].push_back(grant);
    for (const std::string& url : urls) family_scopes_[std::string(family)].push_back(url);
    return {};
}

bool CommandAccessTable::allows(std::string_view command_key, const Caller& caller) const {
    const auto page = transform::parse_url(caller.page_address);
    if (!page) return false;
    const auto lists_caller = [&](const GrantMap& map) {
        const auto entry = map.find(command_key);
        return entry != map.end() && std::ranges::any_of(entry->second, [&](const AccessGrant& grant) {
                   return origin_matches(grant.remote_origin, *page) &&
                          any_glob_matches(grant.window_patterns, caller.window);
               });
    };
    return lists_caller(allow_map_) && !lists_caller(deny_map_);
}

bool CommandAccessTable::opener_allows(std::string_view url) const {
    const auto scope = family_scopes_.find(kOpenerFamily);
    return scope != family_scopes_.end() && any_glob_matches(scope->second, url);
}

}  // namespace hl::desktop
