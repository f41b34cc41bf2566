/*
 * Keeps a small JSON file that says the service is running, when it last gave a sign of life and
 * what it last delivered. A heartbeat or a delivery changes its own fields under the shared mutex
 * and then writes the whole file anew. Removal is final: once it has been asked for, later writes
 * do nothing and still succeed.
 */
#include "hl-notify/lease.h"

#include "hl-base/json_writer.h"
#include "hl-platform/file_system.h"
#include "hl-platform/known_folders.h"
#include "hl-platform/process.h"
#include "hl-program/profile.h"

namespace hl::notify {
namespace {

// Only stated in the file, for whoever reads it; nothing here acts on it. A last heartbeat at
// 12:00:00 holds until 12:02:00.
constexpr int kExpiryAfterSeconds = 120;

}  // namespace

// Makes the folder on each call, so a write succeeds again after the folder was deleted.
NotifyResult<std::filesystem::path> capability_lease_path() {
    const auto data_folder = platform::local_app_data_folder();
    if (!data_folder) return fail("Failed to get local data dir");
    const std::filesystem::path folder = *data_folder / program::kAppDirName / "hl-notify";
    HL_TRY(platform::create_folders(folder));
    return folder / "lease.json";
}

NotifyResult<> CapabilityLease::refresh_heartbeat(Timestamp now) {
    const std::lock_guard lock(mutex_);
    last_heartbeat_ = now;
    return write();
}

NotifyResult<> CapabilityLease::record_delivery(const Notification& notification, Timestamp now) {
    const std::lock_guard lock(mutex_);
    last_successful_ = now;
    // Sender and title only; the message itself is not written to the file. A missing sender
    // becomes null.
    last_payload_ =
        json::Object{{"sender", notification.sender ? json::Value(*notification.sender) : nullptr},
                     {"title", notification.title}};
    return write();
}

NotifyResult<> CapabilityLease::remove() {
    const std::lock_guard lock(mutex_);
    // Set before the steps that can fail, so that even after a failed removal no waiting heartbeat
    // writes the file again.
    removed_ = true;
    HL_TRY_ASSIGN(const std::filesystem::path path, capability_lease_path());
    if (!platform::path_exists(path)) return {};
    HL_TRY(platform::remove_file(path));
    return {};
}

// Takes no lock of its own: `write` calls it with the mutex already held, and locking that a
// second time would hang.
std::string CapabilityLease::to_json() const {
    std::string text;
    json::Writer out(text, json::Style::Pretty);
    out.begin_object().member("capability", "hl-notify").member("schema_version", 1);
    out.member("desired_state", "enabled").member("effective_state", "running");
    out.key("owner").begin_object().member("process", "hl-notify");
    out.member("pid", platform::process_id()).member("hostname", host_name_).end_object();
    out.key("heartbeat").begin_object();
    out.member("last", last_heartbeat_).member("expiry_after_seconds", kExpiryAfterSeconds).end_object();
    out.key("delivery_receipt").begin_object();
    out.member("last_successful", last_successful_).member("last_payload", last_payload_).end_object();
    out.end_object();
    return text;
}

// Called with the mutex held, which also keeps two threads from writing the same temporary file.
NotifyResult<> CapabilityLease::write() const {
    if (removed_) return {};
    HL_TRY_ASSIGN(const std::filesystem::path path, capability_lease_path());
    // In the same folder, so the rename stays on one volume. The text is complete before it gets
    // the lease's name, so a reader does not meet half of it.
    const std::filesystem::path temporary = path.parent_path() / "lease.json.tmp";
    // Not synced to the disk: it is written every ten seconds, and means nothing after a crash.
    HL_TRY(platform::write_file(temporary, to_json()));
    HL_TRY(platform::rename_path(temporary, path));
    return {};
}

}  // namespace hl::notify
