/*
 * Builds small sync folders on disk and checks what the walks, the choice among duplicates, the
 * warnings and the database summaries make of them. The fixture creates files by short names and
 * turns the root in results back into "~", so that expectations can be plain text. Where content
 * matters, a test writes through a real datastore. Path comparison and size formatting come last
 * and need no folder.
 */
#include "hl-base/text.h"
#include "hl-datastore/datastore.h"
#include "hl-platform/file_system.h"
#include "hl-sync/folder/classification.h"
#include "hl-sync/folder/db_summary.h"
#include "hl-sync/folder/discovery.h"
#include "hl-sync/folder/paths.h"
#include "hl-sync/folder/selection_report.h"
#include "support/log_capture.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;
using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// The root is not created up front: it appears with the first add(), and tests use the time before
// that as the case of a missing folder.
class SyncFolder : public testing::Test {
protected:
    // A name that ends in "/" is an empty folder.
    void add(std::string_view name, std::size_t size = 0) const {
        // The parent of "empty/" is "empty" itself, so the slash makes that folder, while "h/x.db"
        // makes just "h".
        must(platform::create_folders(path(name).parent_path()));
        if (!name.ends_with('/')) must(platform::write_file(path(name), std::string(size, 'x')));
    }

    [[nodiscard]] fs::path path(std::string_view name) const { return (root / name).make_preferred(); }

    // With "~" for the folder, and "/" on every system.
    [[nodiscard]] std::string brief(std::string_view text) const {
        // The root goes first, while both texts still have the system's separators; with the
        // backslashes turned before that, it would no longer match on Windows.
        return replace_all(replace_all(text, platform::path_display(root), "~"), "\\", "/");
    }

    [[nodiscard]] std::vector<std::string> brief(std::span<const RemoteDb> databases) const {
        std::vector<std::string> names;
        for (const RemoteDb& db : databases) names.push_back(brief(platform::path_display(db.path)));
        return names;
    }

    [[nodiscard]] std::string explain(const std::optional<std::string>& own,
                                      std::vector<fs::path> selected) const {
        std::string text;
        for (const std::string& line : report_remote_selection(root, own, selected))
            text += brief(line) + "\n";
        return text;
    }

    test::TempDir temp;
    fs::path root = temp / "shared";
};

TEST_F(SyncFolder, EachWalkFindsTheDatabasesOfItsLayout) {
    // Nothing exists yet: one walk takes that for an empty folder, the other for an error.
    EXPECT_THAT(must(list_remote_dbs(root)), IsEmpty());
    EXPECT_FALSE(find_remotes(root, "this-device"));

    // Near misses lie beside the matches: "x.DB" has the wrong case, ".db" is a name without an
    // extension, "dir.db" is a folder and "deeper/a.db" lies one level too low. The dot in
    // ".old.db" does no harm, since it marks a file and not a folder.
    for (const char* name :
         {"top.db", "two/sync.db", "two/sync.db-wal", "this-device/sync.db", ".hidden/a.db",
          "host/three/.old.db", "host/three/x.DB", "host/three/.db", "host/three/dir.db/",
          "host/.hidden/a.db", "host/this-device/sync.db", "host/three/deeper/a.db"}) {
        add(name);
    }
    EXPECT_THAT(brief(must(list_remote_dbs(root))),
                ElementsAre("~/host/this-device/sync.db", "~/host/three/.old.db"));
    const PeerSelection two_level = must(find_remotes(root, "this-device"));
    EXPECT_THAT(brief(two_level.selected), ElementsAre("~/two/sync.db"));
    EXPECT_EQ(two_level.selected.at(0).host, "shared");
    EXPECT_THAT(must(find_remotes(root, "this-device", path("host/three/.old.db"))).selected, IsEmpty());
    EXPECT_THAT(brief(must(find_all_peers(root, "this-device")).selected),
                ElementsAre("~/host/three/.old.db", "~/two/sync.db"));
    EXPECT_THAT(brief(must(find_host_db_files(root / "two"))), IsEmpty());
    // One more than list_remote_dbs gives for this host: "host/.hidden/a.db" counts here, so this
    // walk does not pass over hidden device folders.
    EXPECT_EQ(must(find_host_db_files(root / "host")).size(), 3U);
}

// Three devices, one rule each: "renamed" keeps 100 bytes over 900 because the larger is a
// "test.db", "tied" falls to the path order, and "moved" keeps the 2 bytes of its 2-level file
// over the 1 of its 3-level one.
TEST_F(SyncFolder, KeepsTheLargestCurrentDatabaseOfEachDevice) {
    add("h/renamed/test.db", 900);
    add("h/renamed/sync.db", 100);
    // By components "a" sorts before "a-b"; as plain text "a-b/" would come first, because "-"
    // precedes "/".
    add("a-b/tied/sync.db", 5);
    add("a/tied/sync.db", 5);
    add("h/moved/sync.db", 1);
    add("moved/sync.db", 2);

    const test::LogCapture log;
    const PeerSelection selection = must(find_all_peers(root, "this-device"));
    EXPECT_THAT(brief(selection.selected),
                ElementsAre("~/a/tied/sync.db", "~/h/renamed/sync.db", "~/moved/sync.db"));
    ASSERT_EQ(selection.skipped.size(), 3U);
    // Skipped entries go by path, so "a-b/tied" is first. The reason says "larger" for a tie as
    // well.
    EXPECT_EQ(brief(selection.skipped[0].reason), "duplicate device_id tied; kept larger ~/a/tied/sync.db");
    EXPECT_EQ(log.count(fmt::format(
                  "WARN hl_sync::util: device_id moved appears under 2 folders; using largest {} "
                  "(2 bytes), skipping: [{}]",
                  path("moved/sync.db"), quoted_text(fmt::format("{} (1 bytes)", path("h/moved/sync.db"))))),
              1U);
}

// A view over several file systems, each device folder one of them, may pass their file numbers through: the
// "sync.db" of each device is then the same file by its identity, and SQLite takes it for one.
TEST_F(SyncFolder, AFileSystemThatRepeatsIdentitiesNeitherHidesAPeerNorHasItReadBesideItsTwin) {
    // Makes the folder but no file, since filler would not open as a database. Closing leaves one
    // whole file, which the size comparison below relies on.
    const auto put_database = [&](std::string_view name, std::string_view writer) {
        add(fmt::format("{}/", fs::path(name).parent_path().generic_string()));
        const auto store = datastore::DatastoreHandle::open(path(name));
        must(store.set_key_value_commit(kWriterDeviceKey, writer));
        store.close();
    };
    put_database("this-device/sync.db", "this-device");
    put_database("peer/sync.db", "peer");
    put_database("h/other/sync.db", "other");
    put_database("h/third/sync.db", "third");
    const auto repeating = [&](const std::vector<std::string>& twins) -> IdentityOf {
        return
            [this, twins](const fs::path& file) -> platform::IoResult<std::optional<platform::FileIdentity>> {
                for (const std::string& twin : twins) {
                    if (file == path(twin)) return platform::FileIdentity{.device = 7, .file = 2};
                }
                return platform::file_identity(file);
            };
    };
    const std::string own_twin =
        " and this device's own ~/this-device/sync.db are two files that the file system gives one identity "
        "(device "
        "and file number), and one process cannot read both: see the sync folder through a file system that "
        "tells them apart";
    // An empty refusal means that the selection can be read together. The others pair this device
    // with a 2-level peer, this device with a 3-level one, and two peers.
    const struct {
        std::vector<std::string> twins;
        std::string refusal;
    } cases[] = {
        {{}, ""},
        {{"this-device/sync.db", "peer/sync.db"}, "~/peer/sync.db" + own_twin},
        {{"this-device/sync.db", "h/other/sync.db"}, "~/h/other/sync.db" + own_twin},
        {{"h/other/sync.db", "peer/sync.db"},
         "~/h/other/sync.db and ~/peer/sync.db are two files that the file system gives one identity"},
    };
    for (const auto& [twins, refusal] : cases) {
        const IdentityOf identity_of = repeating(twins);
        const PeerSelection selection = must(find_all_peers(root, "this-device", identity_of));
        // The selection is the same in the four cases: a shared identity alone must not make a
        // peer pass for this device's own. The refusal comes from the next call.
        EXPECT_THAT(brief(selection.selected),
                    ElementsAre("~/h/other/sync.db", "~/h/third/sync.db", "~/peer/sync.db"));
        const Result<> readable =
            require_readable_together(root, "this-device", selection.selected, identity_of);
        if (refusal.empty()) {
            EXPECT_TRUE(readable) << error_of(readable);
        } else {
            EXPECT_THAT(brief(error_of(readable)), StartsWith(refusal));
        }
    }

    // Only the record of its writer tells this one from this device's file, whose size and time it shares.
    fs::last_write_time(path("peer/sync.db"), fs::last_write_time(path("this-device/sync.db")));
    // SQLite files grow by whole pages, so the different names leave the sizes equal. If they
    // differed, the check below could pass without testing the record.
    ASSERT_EQ(size_of(path("peer/sync.db")), size_of(path("this-device/sync.db")));
    EXPECT_THAT(
        brief(must(find_remotes(root, "this-device", std::nullopt, repeating(cases[1].twins))).selected),
        ElementsAre("~/peer/sync.db"));
}

TEST_F(SyncFolder, AnEmptySelectionIsExplainedByAllThatTheFolderHolds) {
    const std::string heading =
        "Found 0 remote db files to pull from ~. Zero peers in a configured sync dir is usually a layout or "
        "setup "
        "problem, not a no-op.\n";
    EXPECT_EQ(explain("own", {}),
              heading + "  (sync directory is empty aside from what this process creates)\n");

    // "h" is both a host folder, through "own/sync.db", and a device folder, through "stray.db".
    // ".tool/" and "h/notes.txt" must not show up in the report.
    for (const char* name :
         {".ignore", ".tool/", "empty/", "h/own/sync.db", "h/notes.txt", "h/stray.db", "x/y/"}) {
        add(name);
    }
    // 1792 / 1024 = 1.75, shown with one decimal as 1.8 KB.
    add("root.db", 1792);
    add("a/peer/sync.db", 2);
    add("b/peer/sync.db", 1);
    EXPECT_EQ(explain("own", {}), heading + R"(  [unrecognised -] ~/.ignore  -
    not pulled: not a database
  [peer         3-level] ~/a/peer/sync.db  2 B
  [peer         3-level] ~/b/peer/sync.db  1 B
    not pulled: duplicate device_id peer; pull keeps the largest db only
  [unrecognised -] ~/empty  -
    not pulled: directory with no database
  [own-staging  3-level] ~/h/own/sync.db  0 B
    not pulled: own device_id, excluded from pull
  [peer         2-level] ~/h/stray.db  0 B
  [unrecognised -] ~/root.db  1.8 KB
    not pulled: database at sync root; expected {device_id}/*.db or {hostname}/{device_id}/*.db
  [unrecognised 3-level] ~/x/y  -
    not pulled: hostname/device_id folder with no .db
device_id peer appears under 2 folders: a, b — pulling both can truncate history
)");
}

TEST_F(SyncFolder, PeersThatWereLeftOutAreListed) {
    add("h/peer/sync.db");
    add("h/own/sync.db");
    EXPECT_EQ(explain("own", {path("h/peer/sync.db")}), "");

    add("peer/sync.db");
    const std::string twice =
        "device_id peer appears under 2 folders: h, ~/peer/sync.db — pulling both can truncate history\n";
    EXPECT_EQ(explain("own", {path("h/peer/sync.db")}),
              "Found 1 peer db(s) that pull did not select:\n  [peer         2-level] ~/peer/sync.db  0 B\n" +
                  twice);
    // An empty id counts as unknown. "h/own" is then a peer too and has to be selected, and the
    // 2-level copy goes unlisted; the duplicate warning does not depend on this.
    EXPECT_EQ(explain("", {path("h/peer/sync.db"), path("h/own/sync.db")}), twice);

    root /= "peer/sync.db";
    EXPECT_THAT(explain("own", {}), StartsWith("Could not scan sync dir ~: "));
}

TEST_F(SyncFolder, ASummaryLeavesNoTraceYetSeesWhatOnlyTheLogHolds) {
    add("peer/");
    const fs::path file = path("peer/sync.db");
    EXPECT_THAT(brief(error_of(list_db_buckets(file))),
                StartsWith("failed to open ~/peer/sync.db read-only: "));

    const auto store = datastore::DatastoreHandle::open(file);
    must(store.create_bucket({.id = "a", .hostname = "unknown"}));
    must(store.create_bucket({.id = "b", .hostname = "laptop"}));
    // The first event ends at 0 + 5 s and the second at 0, which makes 5 the newest end.
    must(store.insert_events("b", {{.duration = std::chrono::seconds(5)}, {}}));
    must(store.force_commit());
    // The store is still open, so the committed events may so far be in the write-ahead log alone;
    // a read of just the main file would miss them.
    EXPECT_EQ(must(list_db_buckets(file)).total_events, 2);

    store.close();
    const DbSummary summary = must(list_db_buckets(file));
    EXPECT_EQ(summary.buckets.size(), 2U);
    EXPECT_EQ(summary.hostname, "laptop");
    EXPECT_EQ(summary.newest_end, Timestamp::from_unix_seconds(5));
    EXPECT_EQ(must(platform::list_folder(file.parent_path())).size(), 1U);

    // SQLite opens such a file without complaint and notices at the first query, hence the other
    // message.
    add("text.db", 200);
    EXPECT_THAT(brief(error_of(list_db_buckets(path("text.db")))),
                StartsWith("schema query failed on ~/text.db: "));

    // An empty file beside a log that holds writes, as a copy that ran out of room leaves it: any read but
    // the immutable one would have SQLite throw that log away.
    add("emptied/sync.db");
    add("emptied/sync.db-wal", 4000);
    EXPECT_THAT(brief(error_of(list_db_buckets(path("emptied/sync.db")))),
                StartsWith("schema query failed on ~/emptied/sync.db: "));
    EXPECT_EQ(recorded_device_id(path("emptied/sync.db")), std::nullopt);
    EXPECT_EQ(must(platform::read_file(path("emptied/sync.db-wal"))), std::string(4000, 'x'));
}

TEST(SyncPaths, AreComparedByComponents) {
    EXPECT_EQ(path_below("/a/sync/", "/a//sync/./x/y.db"), fs::path("x/y.db"));
    EXPECT_EQ(path_below("/a/sync", "/a/sync2/y.db"), std::nullopt);
    // The names match, but one path is relative and the other is not.
    EXPECT_EQ(path_below("a", "/a/y.db"), std::nullopt);
}

TEST(FormatSize, ScalesBeforeItRounds) {
    EXPECT_EQ(format_size(1023), "1023 B");
    // This is 1023.999 KB: the unit is chosen first, and rounding to 1024.0 does not move it up to
    // MB.
    EXPECT_EQ(format_size(1048575), "1024.0 KB");
    EXPECT_EQ(format_size(1048576), "1.0 MB");
    EXPECT_EQ(format_size(std::uint64_t{1} << 60), "1048576.0 TB");
}

}  // namespace
}  // namespace hl::sync
