// What the two export formats and the reads of events as text share: the way from the rows to the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/function_ref.h"
#include "hl-base/log.h"
#include "hl-datastore/error.h"
#include "hl-datastore/staged_text.h"
#include "hl-datastore/stored_form.h"
#include "hl-platform/file.h"

namespace hl::datastore {

inline constexpr log::Target kExportLog{"hl_datastore::export"};

class ExportStream {
public:
    // What the errors say that the stream failed to do.
    struct Failures {
        std::string_view read;
        std::string_view write;
    };

    // Writes into `file`, which must outlive the stream, a few kilobytes at a time. Unreadable rows are told
    // to `log`.
    ExportStream(platform::File& file, Failures failures, log::Target log = kExportLog)
        : file_(&file), failures_(failures), log_(log), flush_bytes_(kBufferBytes) {}

    // Keeps the text in memory while it stays within `memory_bytes`, and creates no file for it; once it
    // grows beyond, moves it into a temporary file of its own and goes on there. `finish` gives the text.
    ExportStream(std::size_t memory_bytes, Failures failures, log::Target log = kExportLog)
        : failures_(failures), log_(log), flush_bytes_(memory_bytes + 1) {}

    // The text that is not in the file yet; a format appends to it.
    [[nodiscard]] std::string& buffer() { return buffer_; }

    // Has `append` add each readable event of the rows, and empties the buffer whenever it has filled.
    [[nodiscard]] DatastoreResponse<> write_events(sqlite::Statement& rows, std::string_view bucket_id,
                                                   NanosRange clip, FunctionRef<void(const Event&)> append);

    // For a stream that writes into a file of the caller's.
    [[nodiscard]] platform::IoResult<> flush();

    // For a stream of its own text: the whole of it, in memory or in its file. Call it once, at the end.
    [[nodiscard]] DatastoreResponse<StagedText> finish();

private:
    static constexpr std::size_t kBufferBytes = 8192;

    [[nodiscard]] DatastoreResponse<> pass_on();

    platform::File* file_ = nullptr;  // none while a text of the stream's own stays in memory
    std::optional<platform::File> spilled_;
    Failures failures_;
    log::Target log_;
    std::size_t flush_bytes_;
    std::string buffer_;
};

}  // namespace hl::datastore
