/*
 * Holds one version text for the process behind a mutex; version_string returns a copy, which a
 * later override_version leaves unchanged.
 */
#include "hl-server/version.h"

#include <mutex>

namespace hl::server {
namespace {

std::mutex version_mutex;
std::string reported_version = "v0.14.0 (native)";

}  // namespace

std::string version_string() {
    const std::lock_guard lock(version_mutex);
    return reported_version;
}

void override_version(std::string_view version) {
    const std::lock_guard lock(version_mutex);
    reported_version = version;
}

}  // namespace hl::server
