#include "hl-datastore/export_stream.h"

namespace hl::datastore {
namespace {

constexpr std::size_t kBufferBytes = 8192;

}  // namespace

DatastoreResponse<> ExportStream::write_events(sqlite::Statement& rows, std::string_view bucket_id,
                                               NanosRange clip, FunctionRef<void(const Event&)> append) {
    while (true) {
        if (buffer_.size() >= kBufferBytes) HL_TRY(flush().map_error(failed_to(failures_.write)));
        HL_TRY_ASSIGN(const bool found, rows.step().map_error(failed_to(failures_.read)));
        if (!found) return {};
        if (const auto event = read_event_row(rows, clip)) {
            append(*event);
        } else {
            kExportLog.warn("{}", corrupt_event_text(bucket_id, event.error()));
        }
    }
}

platform::IoResult<> ExportStream::flush() {
    HL_TRY(file_.write_all(buffer_));
    buffer_.clear();
    return {};
}

}  // namespace hl::datastore
