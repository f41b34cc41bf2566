/*
 * Runs load_device_id on real temporary folders to show that an identifier, once on disk, comes
 * back byte for byte.
 */
#include "hl-server/device_id.h"

#include "support/history.h"
#include "support/temp_dir.h"

namespace hl::server {
namespace {

using test::must;

TEST(DeviceId, IsMadeOnceForAMissingOrEmptyFile) {
    for (const bool empty_file : {false, true}) {
        const test::TempDir dir;
        if (empty_file) test::put_file(dir / "device_id");
        const std::string id = must(load_device_id(dir.path()));
        EXPECT_EQ(id.size(), 36U) << empty_file;
        EXPECT_EQ(must(platform::read_file(dir / "device_id")), id);
        EXPECT_EQ(must(load_device_id(dir.path())), id);
        // A single entry means that the atomic write left no temporary file beside the identifier.
        EXPECT_EQ(must(platform::list_folder(dir.path())).size(), 1U);
    }
}

TEST(DeviceId, NeverReplacesWhatAFileHolds) {
    const test::TempDir dir;
    for (const std::string_view content : {" laptop\n", "\n"}) {
        test::put_file(dir / "device_id", content);
        EXPECT_EQ(must(load_device_id(dir.path())), content);
        EXPECT_EQ(must(platform::read_file(dir / "device_id")), content);
    }

    // The byte 0xFF never occurs in UTF-8, so the read fails with something other than "not
    // found", and load_device_id returns before it makes an identifier.
    test::put_file(dir / "device_id", "\xFF");
    EXPECT_FALSE(load_device_id(dir.path()));
    EXPECT_EQ(must(platform::read_file(dir / "device_id")), "\xFF");
}

}  // namespace
}  // namespace hl::server
