#include "sync/device_test.h"

namespace hl::test {
namespace {

using testing::HasSubstr;
using testing::Not;

using SharedNames = SharedFolder;

// Such a name can be had where a file name may hold any byte but "/": another device may choose it.
TEST_F(SharedNames, StatusShowsAFolderNameWithinItsLine) {
    const std::string shown = R"(folder\u{1b}[31m\nFORGED\u{85})";
    const fs::path peer = shared / "folder\x1b[31m\nFORGED\xc2\x85" / "peer" / "sync.db";
    put_bucket(peer, {.id = "window", ._type = "t", .client = "t", .hostname = "otherhost"});
    put_file(laptop.home().app_dir() / "hl-sync" / "config.toml", "daemon.pull = true");
    laptop.hl_sync({"sync", "--mode", "pull"});

    const std::string out = laptop.hl_sync({"status"});
    EXPECT_THAT(out, HasSubstr("\n  " + shown + " / peer  imported"));
    EXPECT_THAT(out, HasSubstr("\n  [peer         3-level] " + platform::path_display(shared) + "/" + shown +
                               "/peer/sync.db  "));
    EXPECT_THAT(out, HasSubstr("\n  ! folder name '" + shown + "' ≠ bucket hostname 'otherhost'"));
    for (const char* raw : {"\x1b[31m", "\nFORGED", "\xc2\x85"}) EXPECT_THAT(out, Not(HasSubstr(raw))) << raw;
}

}  // namespace
}  // namespace hl::test
