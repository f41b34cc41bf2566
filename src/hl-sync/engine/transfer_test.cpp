/*
 * Checks how host names are made fit for bucket ids, and how buckets fare in pushes and pulls
 * between stores held in memory. Each transfer test fills a source and a destination with
 * `store_of`, runs the `transfer` helper, and judges the ids it returns, the bucket that was
 * stored, the log or the error text. A device id among the arguments makes the call a push, and
 * its absence a pull.
 */
#include "hl-sync/engine/transfer.h"

#include "hl-sync/engine/bucket_names.h"
#include "hl-sync/engine/database_access.h"
#include "support/log_capture.h"
#include "support/results.h"

namespace hl::sync {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;

DatabaseAccess store_of(const std::vector<Bucket>& buckets) {
    DatabaseAccess store(spawn_datastore_worker(datastore::DatastoreOpenMode::Memory));
    for (const Bucket& bucket : buckets) must(store.create_bucket(bucket));
    return store;
}

// Takes a JSON value of whatever type, so that a test can also store an origin that is not a
// string.
json::Object origin(json::Value value) {
    return {{std::string(kOriginKey), value}};
}

// The stores come by value so that a test can pass temporaries, which `transfer_buckets` cannot
// bind. A copy still reaches the same store: the tests that read `local` or `staging` after a
// transfer depend on it. The ids are those in the destination.
Result<std::vector<std::string>> transfer(DatabaseAccess source, DatabaseAccess destination,
                                          std::optional<std::string_view> pushing_device_id = {},
                                          const SyncSpec& spec = {}) {
    HL_TRY_ASSIGN(const auto reports, transfer_buckets(source, destination, pushing_device_id, spec));
    std::vector<std::string> ids;
    for (const BucketReport& report : reports) ids.push_back(report.bucket_id);
    return ids;
}

TEST(SanitizeOrigin, LeavesWhatABucketIdCanHold) {
    // A run of characters that an id cannot hold becomes one underscore, as " (" does, while an
    // underscore already in the text is kept, so "a _b" gets two. Underscores at the ends fall
    // away, which costs "ÉCOLE" its first letter, and a text with nothing left is "unknown".
    // Lower-casing follows Unicode: the Kelvin sign becomes a plain k, and İ becomes an i with a
    // combining dot, which turns into the underscore.
    const std::pair<const char*, const char*> cases[] = {
        {" Laptop (Work)\t", "laptop_work"},
        {"DESKTOP-7QX2", "desktop-7qx2"},
        {"ÉCOLE", "cole"},
        {"a _b", "a__b"},
        {"\u212Aİt", "ki_t"},
        {"___", "unknown"},
        {"日本", "unknown"},
        {"", "unknown"},
    };
    for (const auto& [text, sanitized] : cases) EXPECT_EQ(sanitize_origin(text), sanitized) << text;
}

TEST(Transfer, TakesTheRequestedFirstHandBucketsOldestFirst) {
    const auto ending_at = [](int second) {
        return TryVec{{{.timestamp = Timestamp::from_unix_seconds(second)}}};
    };
    // Listed in another order than the one expected: "b" has no events and goes first, then "c",
    // which ends at 11, then "a" at 12.
    const DatabaseAccess source = store_of({{.id = "a", .hostname = "h", .events = ending_at(12)},
                                            {.id = "b", .hostname = "h"},
                                            {.id = "c", .hostname = "h", .events = ending_at(11)},
                                            {.id = "x-synced-from-y", .hostname = "unknown"}});
    // Every push gets a new, empty destination, so none finds what an earlier one left.
    const auto push = [&](std::vector<std::string> buckets) {
        return must(transfer(source, store_of({}), "dev", {.buckets = buckets}));
    };
    const test::LogCapture log;
    EXPECT_THAT(push({}), ElementsAre("b", "c", "a"));
    // "*" asks for everything, whatever is named beside it, and is not itself looked up as a
    // bucket.
    EXPECT_THAT(push({"*", "a"}), ElementsAre("b", "c", "a"));
    EXPECT_THAT(push({"a"}), ElementsAre("a"));
    EXPECT_EQ(log.count("not found"), 0U);
    // An imported bucket does not travel even when it is asked for by name. It counts as not
    // found, which is logged, and the transfer still succeeds with nothing to show.
    EXPECT_THAT(push({"x-synced-from-y"}), IsEmpty());
    EXPECT_EQ(log.count(R"(ERROR hl_sync::sync:  ! Bucket "x-synced-from-y" not found in source datastore)"),
              1U);
}

// Goes both ways in turn, a push into staging and a pull out of it. The pull would refuse a bucket
// of unknown origin, so "a", "b" and "c" arrive only because the push put the device id in place
// of their host names. "d" has a usable host name, which wins over the origin it claims.
TEST(Transfer, NoHostNameShutsItsDeviceOut) {
    const DatabaseAccess local = store_of({{.id = "a", .hostname = "unknown"},
                                           {.id = "b", .hostname = "日本"},
                                           {.id = "c", .hostname = ""},
                                           {.id = "d", .hostname = "My Laptop", .data = origin("forged")}});
    const DatabaseAccess staging = store_of({});
    must(transfer(local, staging, "Dev-1"));
    EXPECT_THAT(must(transfer(staging, store_of({}))),
                ElementsAre("a-synced-from-dev-1", "b-synced-from-dev-1", "c-synced-from-dev-1",
                            "d-synced-from-my_laptop"));
}

TEST(Transfer, APullRecordsTheOriginAsItWasGiven) {
    DatabaseAccess local = store_of({});
    must(transfer(store_of({{.id = "w", ._type = "window", .hostname = "My Laptop"}}), local));
    const Bucket imported = must(local.get_bucket("w-synced-from-my_laptop"));
    EXPECT_EQ(imported._type, "window");
    // The id and the host name take the sanitized form; only the origin in the data keeps the text
    // as the peer wrote it.
    EXPECT_EQ(imported.hostname, "my_laptop");
    EXPECT_EQ(imported.data, origin("My Laptop"));
}

TEST(Transfer, APullFindsItsBucketUnderEveryNameThatItEverHad) {
    const DatabaseAccess peer = store_of({{.id = "w", .hostname = "My Laptop"}});
    // In order of preference: the id with the raw host name, then the one with the sanitized name,
    // then an id that tells nothing, whose stored origin sanitizes to the same "my_laptop".
    const Bucket raw{.id = "w-synced-from-My Laptop"};
    const Bucket current{.id = "w-synced-from-my_laptop"};
    const Bucket older{.id = "w-synced-from-1", .data = origin("MY  LAPTOP")};
    const Bucket oldest{.id = "w-synced-from-2", .data = origin("my.laptop")};

    EXPECT_THAT(must(transfer(peer, store_of({raw, current, older}))), ElementsAre(raw.id));
    EXPECT_THAT(must(transfer(peer, store_of({current, older}))), ElementsAre(current.id));
    EXPECT_THAT(must(transfer(peer, store_of({older}))), ElementsAre(older.id));
    // Two buckets match by origin alone and neither can be preferred, so the bucket fails, and
    // being the only one it fails the transfer.
    EXPECT_EQ(
        error_of(transfer(peer, store_of({older, oldest}))),
        "all 1 buckets failed; last error: Cannot resolve destination for 'w': 2 older-named buckets share "
        R"(sanitized origin 'my_laptop': ["w-synced-from-1", "w-synced-from-2"]; deduplicate manually)");
}

TEST(Transfer, APullRefusesABucketWithoutProvenance) {
    const Bucket good{.id = "good", .hostname = "h"};
    const Bucket not_latin{.id = "b", .hostname = "日本"};
    EXPECT_THAT(error_of(transfer(store_of({not_latin}), store_of({}))),
                EndsWith("Bucket 'b' hostname sanitizes to the unknown sentinel; refusing to sync it without "
                         "provenance"));
    EXPECT_THAT(error_of(transfer(store_of({{.id = "b", .data = origin(42)}}), store_of({}))),
                EndsWith("Bucket 'b' has a non-string $hl.sync.origin: 42"));
    // The bucket that failed the transfer above when it was alone is merely left out beside a good
    // one.
    EXPECT_THAT(must(transfer(store_of({not_latin, good}), store_of({}))), ElementsAre("good-synced-from-h"));
    // A host name that is literally "unknown" stops the whole pull, the good bucket with it, and
    // so the error comes without the "all buckets failed" prefix.
    EXPECT_EQ(error_of(transfer(store_of({good, {.id = "z", .hostname = "unknown"}}), store_of({}))),
              "Bucket 'z' has an unknown hostname/device ID and there is no source device ID to substitute; "
              "refusing to sync it without provenance");
}

}  // namespace
}  // namespace hl::sync
