// Answers that the datastore writes into a staging file first, or keeps in memory while they are small. It
// then never waits for a slow client, and memory does not grow with the answer.
#pragma once

#include <string_view>

#include "hl-datastore/staged_text.h"
#include "hl-platform/file.h"
#include "hl-server/endpoints/answers.h"

namespace hl::server {

inline constexpr log::Target kStagingLog{"hl_server::endpoints::util"};

// For `map_error`: a 500 that says what failed, logged as an error.
[[nodiscard]] inline auto logged_as(std::string_view what) {
    return [what](const auto& cause) {
        HttpErrorJson error{500, fmt::format("{}: {}", what, cause)};
        kStagingLog.error("{}", error.message);
        return error;
    };
}

// Sends the whole file, whose position must be at its start. The answer states its length: a client that
// reads until the connection closes would otherwise take a copy that a stop cuts short for the whole file. A
// copy that fails is logged with `copy_failure` and closes the connection.
[[nodiscard]] ApiResult<> respond_staged(platform::File staged, std::string_view content_type,
                                         std::string_view copy_failure);
// A text in memory is sent as it stands, a file as above.
[[nodiscard]] ApiResult<> respond_staged(datastore::StagedText staged, std::string_view content_type,
                                         std::string_view copy_failure);

}  // namespace hl::server
