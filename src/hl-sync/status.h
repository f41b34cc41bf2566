#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "client/client.h"

namespace hl::sync {

// What the report says it is about.
struct StatusSubject {
    std::filesystem::path sync_dir;
    std::string_view profile;
    std::string_view host;
    std::uint16_t port = 0;
};

// The `status` command. It only reads, and whatever it cannot read it says in the report, unless that is the
// sync folder itself.
[[nodiscard]] Result<> run_status(const client::HlClient& client, const StatusSubject& subject);

}  // namespace hl::sync
