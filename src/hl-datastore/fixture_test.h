// What the tests of this library share: stores on real files, and ways to inspect and damage those.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hl-datastore/datastore.h"
#include "hl-datastore/sqlite.h"
#include "hl-platform/file_system.h"
#include "hl-platform/path.h"
#include "hl-transform/notation_test.h"
#include "support/log_capture.h"
#include "support/program.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::datastore {

using test::error_of;
using test::event_from;
using test::events_from;
using test::must;
using test::notation;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// The tables of a version-1 file, with one bucket and one event.
inline constexpr const char* kVersion1File = R"(
    CREATE TABLE buckets (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL, type TEXT NOT NULL,
                          client TEXT NOT NULL, hostname TEXT NOT NULL, created TEXT NOT NULL);
    CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, bucketrow INTEGER NOT NULL,
                         starttime INTEGER NOT NULL, endtime INTEGER NOT NULL, data TEXT NOT NULL);
    CREATE INDEX bucket_id_index ON buckets(id);
    CREATE INDEX events_bucketrow_index ON events(bucketrow);
    CREATE INDEX events_starttime_index ON events(starttime);
    CREATE INDEX events_endtime_index ON events(endtime);
    INSERT INTO buckets VALUES (1, 'old', 'type', 'client', 'host', '2019-01-01 00:00:00+00:00');
    INSERT INTO events VALUES (1, 1, 1000000000, 2000000000, '{"v":"a"}');
    PRAGMA user_version = 1;)";

inline Timestamp second(std::int64_t number) {
    return Timestamp::from_unix_seconds(number);
}

inline Bucket bucket_with(std::string id, std::vector<Event> events) {
    return {.id = std::move(id),
            ._type = "type",
            .client = "client",
            .hostname = "host",
            .events = TryVec{std::move(events)}};
}

inline Bucket bucket_with(std::string id, std::string_view events = "") {
    return bucket_with(std::move(id), events_from(events));
}

// One a second from 0 on, ten of which fill a page of the file.
inline std::vector<Event> bulky_events(int count) {
    const EventData data = json::Object{{"v", std::string(350, 'x')}};
    std::vector<Event> events;
    events.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) events.push_back({.timestamp = second(i), .data = data});
    return events;
}

// While it lives, no temporary file can be made: the system's temporary folder is one that is missing.
class NoTemporaryFolder {
public:
    NoTemporaryFolder() = default;

    [[nodiscard]] const std::string& folder() const { return missing_; }

private:
    test::TempDir parent_;
    std::string missing_ = platform::path_bytes(parent_ / "missing");
    test::ScopedEnvironment environment_{{{"TMPDIR", missing_}, {"TMP", missing_}, {"TEMP", missing_}}};
};

// The diagnostic form of the error of a call that must fail.
template <class T>
std::string failure_of(DatastoreResponse<T> response) {
    return test::describe_error(error_of(std::move(response)));
}

inline std::string events_in(const DatastoreHandle& store, std::string_view bucket_id) {
    return notation(must(store.get_events(bucket_id)));
}

inline std::vector<std::string> bucket_ids(const DatastoreHandle& store) {
    std::vector<std::string> ids;
    for (const auto& [id, bucket] : must(store.get_buckets())) ids.push_back(id);
    return ids;
}

inline DatastoreHandle memory_store(std::vector<Bucket> buckets = {}) {
    auto store = spawn_datastore_worker(DatastoreOpenMode::Memory);
    for (Bucket& bucket : buckets) must(store.create_bucket(std::move(bucket)));
    return store;
}

// A database file that does not exist at first.
class DatabaseFile {
public:
    [[nodiscard]] std::filesystem::path path() const { return folder_ / "sqlite.db"; }
    [[nodiscard]] std::filesystem::path sibling(std::string_view name) const { return folder_ / name; }

    // However slow the machine, time alone never makes it commit.
    [[nodiscard]] DatastoreHandle open() const {
        return DatastoreHandle::new_with_options(path(), {.commit_interval = std::chrono::hours(1)});
    }

    void create(std::vector<Bucket> buckets) const {
        const auto store = open();
        for (Bucket& bucket : buckets) must(store.create_bucket(std::move(bucket)));
        store.close();
    }

    // These go through a connection of their own, and so see only what is committed.
    void execute(const std::string& sql) const { must(connect().execute_batch(sql)); }
    [[nodiscard]] std::int64_t number(std::string_view sql) const {
        return must(connect().query_value<std::int64_t>(sql));
    }
    [[nodiscard]] std::string text(std::string_view sql) const {
        return must(connect().query_value<std::string>(sql));
    }

    // Wipes a page from the middle of the bulky events.
    void damage_events() const {
        constexpr std::size_t kPageBytes = 4096;
        std::string bytes = must(platform::read_file(path()));
        const std::size_t page = bytes.find(std::string(350, 'x'), bytes.size() / 2) / kPageBytes;
        must(platform::write_file(path(), bytes.replace(page * kPageBytes, kPageBytes, kPageBytes, '\0')));
    }

private:
    [[nodiscard]] sqlite::Connection connect() const {
        return must(sqlite::Connection::open(path(), sqlite::Access::Create));
    }

    test::TempDir folder_;
};

}  // namespace hl::datastore
