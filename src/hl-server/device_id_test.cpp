#include "hl-server/device_id.h"

#include "support/history.h"
#include "support/temp_dir.h"

namespace hl::server {
namespace {

using test::must;

TEST(DeviceId, IsMadeOnceForAMissingFile) {
    const test::TempDir dir;
    const std::string id = must(load_device_id(dir.path()));
    EXPECT_EQ(id.size(), 36U);
    EXPECT_EQ(must(platform::read_file(dir / "device_id")), id);
    EXPECT_EQ(must(load_device_id(dir.path())), id);
    EXPECT_EQ(must(platform::list_folder(dir.path())).size(), 1U);
}

TEST(DeviceId, NeverReplacesWhatAFileHolds) {
    const test::TempDir dir;
    test::put_file(dir / "device_id", " laptop\n");
    EXPECT_EQ(must(load_device_id(dir.path())), " laptop\n");
    test::put_file(dir / "device_id", "");
    EXPECT_EQ(must(load_device_id(dir.path())), "");

    test::put_file(dir / "device_id", "\xFF");
    EXPECT_FALSE(load_device_id(dir.path()));
    EXPECT_EQ(must(platform::read_file(dir / "device_id")), "\xFF");
}

}  // namespace
}  // namespace hl::server
