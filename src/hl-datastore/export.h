// The exports. Each event is written as it is read, so memory does not grow with their number. Unreadable
// rows are skipped with a warning; after a failure the file holds an unfinished text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "hl-datastore/instance.h"
#include "hl-datastore/staged_text.h"
#include "hl-platform/file.h"

namespace hl::datastore {

// The document `BucketsExport`, of one bucket or of all.
[[nodiscard]] DatastoreResponse<> write_export_json(platform::File& file, DatastoreInstance& store,
                                                    std::optional<std::string_view> bucket_id);

// The events that `get_events` gives for the selection, as the JSON list of their forms: in memory while the
// text stays within about `memory_bytes`, else in a temporary file. A failure to read that other modes pass
// over, as of a damaged file, fails the whole.
[[nodiscard]] DatastoreResponse<StagedText> write_events_json(DatastoreInstance& store,
                                                              std::string_view bucket_id,
                                                              const EventSelection& selection,
                                                              std::size_t memory_bytes);

// A record for each selected event, cut at the bounds, with a column for each data key; or, when there are
// more than 32 of them, with the data as JSON in one column.
[[nodiscard]] DatastoreResponse<> write_csv_export(platform::File& file, DatastoreInstance& store,
                                                   std::string_view bucket_id,
                                                   const EventSelection& selection);

}  // namespace hl::datastore
