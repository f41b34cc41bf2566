/*
 * Turns a staged answer into a response: a text in memory becomes the body, while a file is
 * measured first and then copied in pieces when the response's stream callback runs.
 */
#include "hl-server/endpoints/staged_answer.h"

#include <memory>
#include <variant>

namespace hl::server {
namespace {

using platform::File;

// A client may hang up, or stop reading, at any time: that ends the copy, and is no fault of ours.
bool copy_file(File& file, http::SendPiece send, std::string_view copy_failure) {
    // The one buffer serves all pieces, so a copy takes 128 KiB whatever the size of the file.
    std::string buffer(std::size_t{128} << 10, '\0');
    while (true) {
        const auto count = file.read(buffer);
        if (!count) {
            kStagingLog.error("{}: {}", copy_failure, count.error().text());
            return false;
        }
        if (*count == 0) return true;
        if (const auto sent = send({buffer.data(), *count}); !sent) {
            kStagingLog.debug("The client went away during the answer: {}", sent.error());
            return false;
        }
    }
}

}  // namespace

ApiResult<> respond_staged(File staged, std::string_view content_type, std::string_view copy_failure) {
    http::Response response = http::make_response(200, content_type, {});
    HL_TRY_ASSIGN(response.stream_length,
                  staged.size().map_error(logged_as("Failed to measure staging file")));
    // The callback runs after this function has returned, so it owns the file, and copies of the
    // callback share one file and one position. It keeps only a view of `copy_failure`, whose text
    // must live until the copy is over, as a literal does.
    response.stream = [file = std::make_shared<File>(std::move(staged)), copy_failure](http::SendPiece send) {
        return copy_file(*file, send, copy_failure);
    };
    return response;
}

ApiResult<> respond_staged(datastore::StagedText staged, std::string_view content_type,
                           std::string_view copy_failure) {
    if (auto* text = std::get_if<std::string>(&staged)) {
        return http::make_response(200, content_type, std::move(*text));
    }
    return respond_staged(std::get<File>(std::move(staged)), content_type, copy_failure);
}

}  // namespace hl::server
