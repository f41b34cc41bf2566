/*
 * Keeps one profile name for the whole process behind a mutex: the first set_profile wins, and a
 * read before it gets the default.
 */
#include "hl-server/profile.h"

#include <mutex>
#include <optional>

#include "hl-base/text.h"
#include "hl-program/fatal.h"
#include "hl-program/profile.h"

namespace hl::server {
namespace {

std::mutex profile_mutex;
std::optional<std::string> process_profile;

}  // namespace

void set_profile(std::string_view profile) {
    {
        const std::lock_guard lock(profile_mutex);
        if (!process_profile) process_profile = profile;
    }
    // stored_profile locks the same mutex, which is not recursive, so the block above must have
    // ended. Repeating the same name is allowed.
    if (const std::string existing = stored_profile(); existing != profile) {
        program::fatal_stop(fmt::format("set_profile called with conflicting value: existing={}, new={}",
                                        quoted_text(existing), quoted_text(profile)));
    }
}

std::string stored_profile() {
    const std::lock_guard lock(profile_mutex);
    return process_profile.value_or(std::string(program::kDefaultProfile));
}

}  // namespace hl::server
