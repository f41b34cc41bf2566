#include "hl-server/device_id.h"

#include "hl-base/crypto.h"
#include "hl-platform/file_system.h"

namespace hl::server {

Result<std::string> load_device_id(const std::filesystem::path& data_dir) {
    const std::filesystem::path path = data_dir / "device_id";
    auto stored = platform::read_text_file(path);
    // An empty file names no device, and the sync would refuse the empty name and carry nothing: it gets a
    // new identifier, as a missing file does.
    if (stored && !stored->empty()) return std::move(*stored);
    // Other devices know this one by its identifier, so one that is merely unreadable is not replaced.
    if (!stored && !stored.error().is_not_found()) {
        return fail("Failed to read device id {}: {}", path, stored.error());
    }

    std::string id = random_uuid();
    if (const auto written = platform::write_file_atomic(path, id); !written) {
        return fail("Failed to write device id {}: {}", path, written.error());
    }
    return id;
}

}  // namespace hl::server
