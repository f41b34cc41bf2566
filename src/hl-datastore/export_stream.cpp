#include "hl-datastore/export_stream.h"

namespace hl::datastore {
namespace {

// A bucket's data texts mostly recur, and each is parsed once among so many rows; a pool of all of them would
// grow with the bucket.
constexpr std::size_t kRowsPerPool = std::size_t{1} << 13;

}  // namespace

DatastoreResponse<> ExportStream::write_events(sqlite::Statement& rows, std::string_view bucket_id,
                                               NanosRange clip, FunctionRef<void(const Event&)> append) {
    EventDataPool pool;
    for (std::size_t row = 1;; ++row) {
        if (buffer_.size() >= flush_bytes_) HL_TRY(pass_on());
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

// A text that has outgrown memory goes into a file only now, so that a small one never needs the temporary
// folder, which may be full or missing. That it cannot be made is logged: the folder is the system's, and
// nothing else points the user to it.
DatastoreResponse<> ExportStream::pass_on() {
    if (file_ == nullptr) {
        HL_TRY_ASSIGN(spilled_, platform::File::temporary().map_error([this](const platform::IoError& cause) {
            DatastoreError error = failed_to("create staging file")(cause);
            log_.error("{}", error.text);
            return error;
        }));
        file_ = &*spilled_;
        flush_bytes_ = kBufferBytes;
    }
    return flush().map_error(failed_to(failures_.write));
}

platform::IoResult<> ExportStream::flush() {
    HL_TRY(file_->write_all(buffer_));
    buffer_.clear();
    return {};
}

DatastoreResponse<StagedText> ExportStream::finish() {
    if (!spilled_) return std::move(buffer_);
    HL_TRY(flush().map_error(failed_to(failures_.write)));
    HL_TRY(spilled_->seek(0).map_error(failed_to("rewind staging file")));
    return std::move(*spilled_);
}

}  // namespace hl::datastore
