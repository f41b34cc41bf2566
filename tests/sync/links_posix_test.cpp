/*
 * Puts symbolic links, a hard link and a plain copy in the shared folder, then runs hl-sync as a
 * child process and judges it by exit code and output. A link must neither lead a cleanup out of
 * the folder nor bring the device's own history back to it as a peer's. The fixture creates no
 * folder itself, so each test lays out the tree before the run that reads it.
 */
#include "sync/device_test.h"

namespace hl::test {
namespace {

using SharedLinks = SharedFolder;

TEST_F(SharedLinks, CleaningNeverFollowsOneOutOfTheFolder) {
    put_history(temp / "elsewhere" / "sync.db", {1});
    // A symbolic link needs an existing parent folder, and nothing has made the shared one yet.
    must(platform::create_folder(shared));
    fs::create_directory_symlink(temp / "elsewhere", shared / "laptop");

    const Outcome outcome = run(laptop.command({"status", "--clean-legacy"}));
    EXPECT_EQ(outcome.exit_code, 1U);
    EXPECT_THAT(outcome.out,
                testing::HasSubstr("/elsewhere/sync.db through a symlink; refusing to modify it\n"));
}

// Pulled, this device's own database would come back to it as a peer's and double its history, whatever name
// it is reached under.
TEST_F(SharedLinks, ThisDevicesDatabaseUnderAnotherNameIsNeverPulled) {
    laptop.record("work", {span(0, 10)});
    // The push creates the staging database, which has to exist before a hard link or a copy of it
    // can be made.
    laptop.hl_sync({"sync", "--mode", "push"});
    put_history(shared / "peer" / "sync.db", {1});
    const fs::path own_folder = laptop.staging().parent_path();
    const fs::path symlinked = shared / "aaaa" / "sync.db";
    const fs::path hard_linked = shared / "bbbb" / "sync.db";
    const fs::path beside_peer = shared / "peer" / "ownlink.db";
    const fs::path copied = shared / "old-backup" / "sync.db";
    must(platform::create_folder(symlinked.parent_path()));
    fs::create_symlink(laptop.staging(), symlinked);
    must(platform::create_folder(hard_linked.parent_path()));
    fs::create_hard_link(laptop.staging(), hard_linked);
    fs::create_directory_symlink(own_folder, shared / "dirlink");
    // Larger than the peer's own database, which it would otherwise be picked over.
    fs::create_symlink(laptop.staging(), beside_peer);
    // The copy is a file of its own, so neither resolving its path nor comparing file identities
    // would tie it to the original.
    fs::copy(own_folder, copied.parent_path());

    for (const fs::path& named :
         {symlinked, hard_linked, shared / "dirlink" / "sync.db", beside_peer, copied}) {
        const Outcome outcome =
            run(laptop.command({"sync", "--mode", "pull", "--sync-db", platform::path_bytes(named)}));
        EXPECT_EQ(outcome.exit_code, 1U) << named;
        EXPECT_THAT(outcome.err, testing::HasSubstr("Sync db path is a database of this device (laptop)"))
            << named;
    }
    // Without --sync-db the same files are passed over with a message, and the pass still succeeds
    // and pulls the real peer.
    const Outcome both = run(laptop.command({"sync", "--mode", "both"}));
    EXPECT_EQ(both.exit_code, 0U) << both.err;
    EXPECT_THAT(both.out,
                testing::HasSubstr(platform::path_display(copied) +
                                   ": it is a database of this device (laptop) under another name"));
    EXPECT_THAT(laptop.buckets(), testing::ElementsAre("window-synced-from-host", "work"));
}

TEST_F(SharedLinks, AStagingDatabaseIsAnnouncedOnlyWhenItIsCreated) {
    must(platform::create_folders(laptop.staging().parent_path()));
    // The link dangles: the folder of its target does not exist, so no database can be created
    // through it.
    fs::create_symlink(temp / "nowhere" / "sync.db", laptop.staging());
    const Outcome refused = run(laptop.command({"sync", "--mode", "push"}));
    EXPECT_EQ(refused.exit_code, 1U);
    EXPECT_THAT(refused.err, testing::HasSubstr("Failed to open staging database"));
    EXPECT_THAT(refused.out, testing::Not(testing::HasSubstr("Creating new database file")));

    // This removes the link itself, which frees the path for the push that follows.
    fs::remove(laptop.staging());
    EXPECT_THAT(
        laptop.hl_sync({"sync", "--mode", "push"}),
        testing::HasSubstr("Creating new database file: " + platform::path_display(laptop.staging())));
}

}  // namespace
}  // namespace hl::test
