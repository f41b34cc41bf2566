/*
 * Lays out sync folders with old, misplaced, damaged or oddly named databases and runs the status,
 * cleanup and dedupe commands of hl-sync on them. Most checks compare the printed text, with the
 * folder's path and the file sizes replaced by fixed signs, and others then open the databases or
 * ask the server to see what really changed. State carries over from one run to the next within a
 * test, so dry runs come before the runs that delete, and a configuration file takes effect for
 * the runs after it is written.
 */
#include <regex>

#include "hl-sync/folder/db_summary.h"
#include "sync/device_test.h"

namespace hl::test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

// A staging database of an older version, which pushed what it had imported too.
void put_history_with_reexport(const fs::path& database) {
    // The database and its first event have to exist before the second bucket is added. With {1}
    // the file holds 1 + 100 = 101 events in two buckets, the numbers that the listings below
    // expect.
    put_history(database, {1});
    const auto store = datastore::DatastoreHandle::open(database);
    // A kilobyte of text in each of the 100 events makes the file large enough that pruning them
    // visibly shrinks it.
    const Event bulky = span(0, 1, std::string(1000, 'x'));
    must(store.create_bucket({.id = "w-synced-from-x", .events = TryVec{Events(100, bulky)}}));
}

// Adds to the shared folder a way to compare whole reports whose file sizes vary.
class Maintenance : public SharedFolder {
protected:
    // From the heading on, and with "#" for the size of a file.
    [[nodiscard]] std::string section(const std::string& out, std::string_view heading) const {
        // A heading that is absent makes find return npos, and substr then throws, which fails the
        // test. Only sizes in KB with one decimal are replaced: "104.0 KB" becomes "#", while "4
        // B" stays as it is and can be compared.
        return std::regex_replace(brief(out.substr(out.find(heading))), std::regex(R"(\d+\.\d KB)"), "#");
    }
};

TEST_F(Maintenance, StatusWorksWithNothingAtAllAndCreatesNothing) {
    // With its server stopped, status cannot learn the device id, and has to report that and still
    // exit with 0.
    laptop.server().stop();
    const std::string out = laptop.hl_sync({"status"});
    EXPECT_THAT(
        brief(out),
        HasSubstr("\nhl-sync status\n==============\nsync dir: ~\nprofile: default\nlocal hostname: "));
    // The two checks leave a gap at the local hostname, which depends on the computer that runs
    // the test.
    EXPECT_THAT(out, EndsWith(fmt::format(
                         R"(
device_id: (unknown — could not reach local server)
server: 127.0.0.1:{}  UNREACHABLE
daemon mode: push (pull=false, config: {} — not present, default) — config-derived; see 'Last pass' below for the mode actually used, which wins if --mode was passed explicitly

Last pass: (none — no pass has been persisted yet)

Entries: (none)

Warnings: none
)",
                         laptop.server().port(), laptop.home().app_dir() / "hl-sync" / "config.toml")));
    // A report must not create what it looks for: neither the sync folder nor the folder of the
    // configuration may appear.
    EXPECT_FALSE(platform::path_exists(shared));
    EXPECT_FALSE(platform::path_exists(laptop.home().app_dir() / "hl-sync"));
}

TEST_F(Maintenance, StatusExplainsAnUntidyFolderAndLeavesNoTraceInIt) {
    // The device id "peer" now gets two homes, a 3-level one with 101 events and a 2-level one
    // with a single event. That sets off the warnings about two folders, an orphaned smaller
    // database and a folder name that differs from the bucket's hostname "host".
    put_history_with_reexport(shared / "old-name" / "peer" / "test.db");
    put_history(shared / "peer" / "sync.db", {2});
    put_history_with_reexport(laptop.staging());
    put_file(shared / "root.db", "junk");
    // No configuration exists yet, so pull is off and that warning comes first. Once the next line
    // turns pull on, the warning is gone, as the full listing below shows.
    EXPECT_THAT(laptop.hl_sync({"status"}), HasSubstr("Warnings:\n  ! pull is off in "));

    put_file(laptop.home().app_dir() / "hl-sync" / "config.toml", "daemon.pull = true");
    // The whole text is compared, so the order of entries and warnings counts too. The bulky
    // events end one second after the start of 2024, hence their "newest" of 00:00:01, while the
    // {2} of the other peer shows as two seconds after the start of 1970. The missing import is
    // told once per database, so the same line about "peer" stands there twice.
    EXPECT_EQ(section(laptop.hl_sync({"status"}), "Entries:"), R"(Entries:
  [own-staging  2-level] ~/laptop/sync.db  #
    not pulled: own device_id, excluded from pull
    hostname (buckets): host
    buckets: 2  events: 101  newest: 2024-01-01T00:00:01+00:00
    imported locally: no
  [peer         3-level] ~/old-name/peer/test.db  #
    hostname (buckets): host
    buckets: 2  events: 101  newest: 2024-01-01T00:00:01+00:00
    imported locally: no
  [peer         2-level] ~/peer/sync.db  #
    hostname (buckets): host
    buckets: 1  events: 1  newest: 1970-01-01T00:00:02+00:00
    imported locally: no
  [unrecognised -] ~/root.db  4 B
    not pulled: database at sync root; expected {device_id}/*.db or {hostname}/{device_id}/*.db
    inspect: schema query failed on ~/root.db: file is not a database

Warnings:
  ! sync folder has both 2-level ({device_id}/*.db) and 3-level ({hostname}/{device_id}/*.db) databases; new daemon pushes should use the 3-level host layout
  ! device_id peer appears under 2 folders: old-name, ~/peer/sync.db — pulling both can truncate history
  ! ~/peer/sync.db (#) is an orphaned 2-level staging db — device_id peer already has a larger 3-level entry; safe to delete (Syncthing will propagate the delete)
  ! ~/laptop/sync.db still contains re-exported …-synced-from-… buckets; prune with `hl-sync status --clean-legacy --dry-run`
  ! folder name 'old-name' ≠ bucket hostname 'host' (~/old-name/peer/test.db)
  ! peer peer (host) has not been imported locally
  ! ~/old-name/peer/test.db still contains re-exported …-synced-from-… buckets; only its owning device can prune it
  ! peer peer (host) has not been imported locally
  ! staging databases are still named test.db — leftover test scaffolding in a directory users are told to inspect
)");
    // A single entry means that reading the database left no journal or write-ahead log beside it,
    // which the replicating tool would carry to other devices.
    EXPECT_EQ(must(platform::list_folder(shared / "peer")).size(), 1U);

    laptop.hl_sync({"sync", "--mode", "pull"});
    EXPECT_THAT(laptop.hl_sync({"status"}), HasSubstr("imported locally: yes"));
}

// Another device names its buckets, and so the warnings that a pass keeps about them: none of it may end a
// line or steer the terminal. (A file name may hold such characters only on some systems.)
TEST_F(Maintenance, StatusShowsNamesFromOtherDevicesWithinTheirLines) {
    // An escape sequence that colours a terminal, a line feed, and the two UTF-8 bytes of U+0085,
    // which some programs take for a line end.
    const std::string forged = "\x1b[31m\nFORGED\xc2\x85";
    // In this raw string the backslashes are literal, so "\n" is two visible characters here and
    // no line end.
    const std::string shown = R"(\u{1b}[31m\nFORGED\u{85})";
    const fs::path peer = shared / "folder" / "peer" / "sync.db";
    put_bucket(peer, {.id = "window", ._type = "t", .client = "t", .hostname = "otherhost" + forged});
    put_file(laptop.home().app_dir() / "hl-sync" / "config.toml", "daemon.pull = true");
    // The pull stores its warnings for the later status run, so the name is shown both from the
    // database and from the record of the pass.
    laptop.hl_sync({"sync", "--mode", "pull"});

    const std::string out = laptop.hl_sync({"status"});
    EXPECT_THAT(out, HasSubstr("    hostname (buckets): otherhost" + shown + "\n"));
    EXPECT_THAT(out, HasSubstr("  ! folder name 'folder' ≠ bucket hostname 'otherhost" + shown + "'"));
    // The word FORGED may well be shown; what must not appear is the line feed in front of it, so
    // the pattern includes both.
    for (const char* raw : {"\x1b[31m", "\nFORGED", "\xc2\x85"}) EXPECT_THAT(out, Not(HasSubstr(raw))) << raw;

    // An older version re-exported buckets under such names into our own staging database.
    put_bucket(laptop.staging(), {.id = "w-synced-from-x" + forged, .events = TryVec{Events{span(0, 1)}}});
    const std::string cleanup = laptop.hl_sync({"status", "--clean-legacy", "--dry-run"});
    EXPECT_THAT(cleanup, HasSubstr("\n    w-synced-from-x" + shown + "  1 events\n"));
    for (const char* raw : {"\x1b[31m", "\nFORGED", "\xc2\x85"}) {
        EXPECT_THAT(cleanup, Not(HasSubstr(raw))) << raw;
    }
}

// An entry that a pull leaves out is told on two lines, which stay two in the log of the pass and in the
// last pass of `status`, while the name that it quotes stays within its line.
TEST_F(Maintenance, AWarningOfTwoLinesKeepsThemWhereverItIsShown) {
    // Line ends that every system allows in a name.
    must(platform::create_folders(shared / platform::path_from_utf8("notes\u0085FORGED\u2028")));
    // Only the separator before "not pulled" is a real line end; the two inside the folder's name
    // are expected in their escaped form. The "-" stands where a database would have its size.
    const std::string entry = "  [unrecognised -] " + platform::path_display(shared / "notes") +
                              R"(\u{85}FORGED\u{2028}  -)" + "\n    not pulled: directory with no database";

    const std::string pass = laptop.hl_sync({"sync", "--mode", "pull"});
    EXPECT_THAT(pass, HasSubstr("]: " + entry + "\n"));
    // Here the warnings of the pass are joined by "; " into one message, and the entry still keeps
    // its own two lines.
    EXPECT_THAT(pass, HasSubstr("not a no-op.; " + entry + "\n"));
    const std::string out = laptop.hl_sync({"status"});
    // The match runs up to the "Entries:" heading, so it finds the warning kept from the last pass
    // and not the entry that status lists afresh below.
    EXPECT_THAT(out, HasSubstr("\n  ! " + entry + "\n\nEntries:\n"));
    for (const std::string& shown : {pass, out}) {
        for (const char* raw : {"\u0085", "\u2028"}) EXPECT_THAT(shown, Not(HasSubstr(raw)));
    }
}

TEST_F(Maintenance, StatusShowsAConfigThatDoesNotParseWithTheParsersLines) {
    // The escape character is the ninth on its line, after the eight of "pull = [", so the parser
    // names column 9. The caret is expected under the backslash of the escaped form, at that same
    // column.
    put_file(laptop.home().app_dir() / "hl-sync" / "config.toml", "[daemon]\npull = [\x1b[2J\n");
    EXPECT_THAT(
        laptop.hl_sync({"status"}),
        HasSubstr("daemon mode: (could not read hl-sync config: TOML parse error at line 2, column 9\n"
                  "  |\n2 | pull = [\\u{1b}[2J\n  |         ^\n"));
}

TEST_F(Maintenance, CleaningPrunesAndShrinksOnlyOurOwnDatabase) {
    const fs::path peer = shared / "peer" / "sync.db";
    // The peer's database starts with the same content as our own, and so serves afterwards as the
    // measure of what was left alone and how far ours shrank.
    put_history_with_reexport(peer);
    put_history_with_reexport(laptop.staging());
    const std::string listing =
        "Legacy cleanup\n"
        "  ~/laptop/sync.db (own staging, #)\n"
        "    w-synced-from-x  100 events\n"
        "  1 re-exported buckets, 100 events in 1 db(s).\n";
    // Each call is a real cleanup that changes the database, so the order of the calls below
    // matters.
    const auto clean = [&] {
        return section(laptop.hl_sync({"status", "--clean-legacy"}), "Legacy cleanup");
    };

    // The dry run goes first, while there is still something to list, and the equal listing of the
    // real run shows that it deleted nothing.
    EXPECT_THAT(section(laptop.hl_sync({"status", "--clean-legacy", "--dry-run"}), "Legacy cleanup"),
                testing::StartsWith(listing + "  dry run: nothing changed. "));
    EXPECT_EQ(clean(), listing + "  pruned 1 buckets (100 events) from ~/laptop/sync.db: # → #\n");
    // The one event left is from the bucket that was not re-exported; the peer keeps its 101.
    EXPECT_EQ(must(sync::list_db_buckets(laptop.staging())).total_events, 1);
    EXPECT_EQ(must(sync::list_db_buckets(peer)).total_events, 101);
    // SQLite keeps the pages of deleted rows in the file until a VACUUM, so a smaller file shows
    // that the cleanup ran one.
    EXPECT_LT(fs::file_size(laptop.staging()), fs::file_size(peer) / 2);

    // Sets the mark that a VACUUM is still owed, as though a cleanup had pruned without shrinking
    // the file. The next run has to act on it with no bucket left to prune, and the run after that
    // finds nothing to do, so the mark must have been cleared.
    run_sql(laptop.staging(), "INSERT INTO key_value VALUES ('hl-sync.clean-legacy.vacuum-pending', '1', 0)");
    EXPECT_THAT(clean(), HasSubstr("no re-exported buckets left, but 0 B is reclaimable by VACUUM"));
    EXPECT_EQ(clean(),
              "Legacy cleanup\n  no other own staging db holds re-exported …-synced-from-… buckets\n");
}

TEST_F(Maintenance, CleaningDeletesAllOrNothingAndSaysWhatItCouldNotDo) {
    put_history_with_reexport(laptop.staging());
    // Without this table the real cleanup fails on a database whose buckets can still be read, so
    // the dry run counts just the junk file as skipped, and the real run counts one failure and
    // one skip.
    run_sql(laptop.staging(), "DROP TABLE key_value");
    put_file(shared / "laptop" / "junk.db", "junk");

    EXPECT_EQ(run(laptop.command({"status", "--clean-legacy", "--dry-run"})).err,
              "Error: \"cleanup incomplete: 1 own staging db(s) skipped\"\n");
    EXPECT_EQ(run(laptop.command({"status", "--clean-legacy"})).err,
              "Error: \"1 staging db(s) could not be pruned, 1 skipped\"\n");
    // The count is still 1 + 100, so the failed cleanup took back whatever it had begun to delete.
    EXPECT_EQ(must(sync::list_db_buckets(laptop.staging())).total_events, 101);
}

TEST_F(Maintenance, DedupeDeletesExactCopiesFromNamedImportedBucketsOnly) {
    // The two longest events differ only beyond the end of their page.
    Events distinct = {span(0, 9000), span(0, 9001)};
    // The two long events and these 5200 make 5202 distinct ones. The first of these starts
    // together with the long ones, so the start alone does not tell events apart.
    for (int i = 0; i < 5200; ++i) distinct.push_back(span(i, i + 1));
    Events doubled = distinct;
    // Four copies are added: one of the event of 9000 seconds, two of the one at 200 and one of
    // the last, at 5199. That gives 5206 events with 4 duplicates, and of the three alike at 200
    // two have to go.
    doubled.insert(doubled.end(), {span(0, 9000), span(200, 201), span(200, 201), span(5199, 5200)});
    laptop.record("w-synced-from-a", doubled);
    laptop.record("w-synced-from-b", {span(0, 1)});
    // Holds an exact pair, yet its name does not mark it as imported, so dedupe has to leave both
    // even when told to work on it.
    laptop.record("own", {span(0, 1), span(0, 1)});

    // Deleting needs named buckets; the dry run below may go over every imported bucket without
    // naming one.
    EXPECT_THAT(run(laptop.command({"dedupe"})).err,
                HasSubstr("Refusing to delete from every -synced-from- bucket"));
    EXPECT_THAT(
        laptop.hl_sync({"dedupe", "--dry-run"}),
        EndsWith("\nw-synced-from-a: 5206 event(s), 4 duplicate(s) [dry-run, not deleted]\n"
                 "Total: 4 duplicate(s) found across 2 bucket(s) [dry-run, nothing deleted — re-run without "
                 "--dry-run to delete]\n"));

    const std::string out = laptop.hl_sync({"dedupe", "--bucket", "own,w-synced-from-a,gone"});
    EXPECT_THAT(out, HasSubstr("--bucket own: not a -synced-from- bucket, skipping"));
    EXPECT_THAT(out, HasSubstr("--bucket gone: no such bucket, skipping"));
    EXPECT_THAT(out, EndsWith("Total: 4 duplicate(s) deleted across 1 bucket(s)\n"));
    EXPECT_EQ(laptop.events("w-synced-from-a"), described(distinct));
    // The contents would look the same whichever copy was deleted, so this asks for an id: the
    // event of id 1 must still be there under it.
    EXPECT_EQ(http_get(laptop.server().port(), "/api/0/buckets/w-synced-from-a/events/1").status, 200);
    EXPECT_EQ(laptop.events("own").size(), 2U);
}

TEST_F(Maintenance, DedupeTakesTheSecondOfEventsThatTheRulesMadeAlikeAndOnlyThoseOfTheWeekComeBack) {
    constexpr int kDay = 86'400;
    const Device desktop("desktop", shared);
    // The rule has to be in place before the desktop pulls, since it rewrites events as they are
    // stored there. "Bank A" and "Bank B" then both read "(hidden)", and having equal times they
    // become exact copies.
    desktop.set("privacy_filters", R"json([{"enabled": true, "field": "what", "pattern": "Bank",
                                           "action": "redact", "replacement": "(hidden)"}])json");
    laptop.record("window",
                  {span(-10 * kDay, 60 - 10 * kDay, "Bank A"), span(-10 * kDay, 60 - 10 * kDay, "Bank B"),
                   span(0, 60, "Bank C"), span(0, 60, "Bank D"), span(100, 160, "notes")});
    laptop.hl_sync({"sync", "--mode", "push"});
    desktop.hl_sync({"sync", "--mode", "pull"});
    // The pull itself merges nothing: all five arrive, two pairs of them alike.
    EXPECT_EQ(desktop.events("window-synced-from-laptop").size(), 5U);

    EXPECT_THAT(desktop.hl_sync({"dedupe", "--bucket", "window-synced-from-laptop"}),
                EndsWith("Total: 2 duplicate(s) deleted across 1 bucket(s)\n"));
    // Dedupe left 5 - 2 = 3 events. This pull reads the recent stretch of the source again and
    // restores the second event at 0, but not the one ten days back, which makes 4.
    desktop.hl_sync({"sync", "--mode", "pull"});
    EXPECT_EQ(desktop.events("window-synced-from-laptop"),
              described({span(-10 * kDay, 60 - 10 * kDay, "(hidden)"), span(0, 60, "(hidden)"),
                         span(0, 60, "(hidden)"), span(100, 160, "notes")}));
    // Where nothing else is new, a pass names the difference.
    EXPECT_THAT(desktop.hl_sync({"sync", "--mode", "pull"}),
                HasSubstr("! Source bucket 'window' has 5 events but destination "
                          "'window-synced-from-laptop' has 4 after a resume-from-newest pull."));
}

}  // namespace
}  // namespace hl::test
