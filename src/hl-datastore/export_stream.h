// What the two export formats share: the way from the rows to the file.
#pragma once

#include <string>
#include <string_view>

#include "hl-base/function_ref.h"
#include "hl-base/log.h"
#include "hl-datastore/error.h"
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

    // Unreadable rows are told to `log`.
    ExportStream(platform::File& file, Failures failures, log::Target log = kExportLog)
        : file_(file), failures_(failures), log_(log) {}

    // The text that is not in the file yet; a format appends to it.
    [[nodiscard]] std::string& buffer() { return buffer_; }

    // Has `append` add each readable event of the rows, and empties the buffer whenever it has filled.
    [[nodiscard]] DatastoreResponse<> write_events(sqlite::Statement& rows, std::string_view bucket_id,
                                                   NanosRange clip, FunctionRef<void(const Event&)> append);

    [[nodiscard]] platform::IoResult<> flush();

private:
    platform::File& file_;
    Failures failures_;
    log::Target log_;
    std::string buffer_;
};

}  // namespace hl::datastore
