#include "hl-datastore/export_stream.h"

namespace hl::datastore {
namespace {

constexpr std::size_t kBufferBytes = 8192;
// A bucket's data texts mostly recur, and each is parsed once among so many rows; a pool of all of them would
// grow with the bucket.
constexpr std::size_t kRowsPerPool = std::size_t{1} << 13;

}  // namespace

DatastoreResponse<> ExportStream::write_events(sqlite::Statement& rows, std::string_view bucket_id,
                                               NanosRange clip, FunctionRef<void(const Event&)> append) {
    EventDataPool pool;
    for (std::size_t row = 1;; ++row) {
        if (buffer_.size() >= kBufferBytes) HL_TRY(flush().map_error(failed_to(failures_.write)));
        HL_TRY_ASSIGN(const bool found, rows.step().map_error(failed_to(failures_.read)));
        if (!found) return {};
        if (row % kRowsPerPool == 0) pool = EventDataPool();
        if (const auto event = read_event_row(rows, clip, &pool)) {
            append(*event);
        } else {
            log_.warn("{}", corrupt_event_text(bucket_id, event.error()));
        }
    }
}

platform::IoResult<> ExportStream::flush() {
    HL_TRY(file_.write_all(buffer_));
    buffer_.clear();
    return {};
}

}  // namespace hl::datastore
