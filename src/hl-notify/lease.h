#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "hl-base/json.h"
#include "hl-base/time.h"
#include "hl-notify/error.h"
#include "hl-notify/notification.h"

namespace hl::notify {

// The file "lease.json", which tells onlookers that the service runs, when it last gave a sign of life and
// what it last showed. The file is always whole. A change that cannot be written is kept and goes out with
// the next. Any thread may call it.
class CapabilityLease {
public:
    explicit CapabilityLease(std::string host_name) : host_name_(std::move(host_name)) {}

    // The first call creates the file.
    [[nodiscard]] NotifyResult<> refresh_heartbeat(Timestamp now);
    [[nodiscard]] NotifyResult<> record_delivery(const Notification& notification, Timestamp now);

    // For good: a thread that is late with a change does not bring the file back.
    [[nodiscard]] NotifyResult<> remove();

private:
    [[nodiscard]] std::string to_json() const;
    [[nodiscard]] NotifyResult<> write() const;

    const std::string host_name_;
    std::mutex mutex_;
    Timestamp last_heartbeat_;
    std::optional<Timestamp> last_successful_;
    json::Value last_payload_;
    bool removed_ = false;
};

// Creates the file's folder.
[[nodiscard]] NotifyResult<std::filesystem::path> capability_lease_path();

}  // namespace hl::notify
