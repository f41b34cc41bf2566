// Small history databases and files, for tests of folders. The test program links hl-datastore.
#pragma once

#include <algorithm>
#include <filesystem>
#include <vector>

#include "hl-datastore/datastore.h"
#include "hl-platform/file_system.h"
#include "support/results.h"

namespace hl::test {

// The events of the one bucket "window", each given by the second at which it starts.
using History = std::vector<std::int64_t>;

// With the folders above it.
inline void put_file(const std::filesystem::path& path, std::string_view bytes = "") {
    must(platform::create_folders(path.parent_path()));
    must(platform::write_file(path, bytes));
}

inline void put_history(const std::filesystem::path& database, const History& history) {
    must(platform::create_folders(database.parent_path()));
    const auto store = datastore::DatastoreHandle::open(database);
    must(store.create_bucket({.id = "window", ._type = "test", .client = "test", .hostname = "host"}));
    for (const std::int64_t second : history) {
        must(store.insert_events("window", {{.timestamp = Timestamp::from_unix_seconds(second)}}));
    }
    store.close();
}

// Oldest first.
inline History history_in(const std::filesystem::path& database) {
    History history;
    for (const Event& event : must(datastore::DatastoreHandle::open(database).get_events("window"))) {
        history.push_back(event.timestamp.unix_seconds());
    }
    std::ranges::sort(history);
    return history;
}

// The entries of `folder` whose names begin with `prefix`.
inline std::vector<std::filesystem::path> entries_named(const std::filesystem::path& folder,
                                                        std::string_view prefix) {
    auto entries = must(platform::list_folder(folder));
    std::erase_if(entries, [&](const auto& entry) {
        return !platform::path_display(entry.filename()).starts_with(prefix);
    });
    return entries;
}

}  // namespace hl::test
