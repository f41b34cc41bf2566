/*
 * Makes a running process meet a full disk by changing its file size limit from outside, and posts
 * numbered events to see which are still answered.
 */
#include "support/full_disk.h"

#include <sys/resource.h>

#include <stdexcept>

#include "hl-base/time.h"

namespace hl::test {

void limit_file_size(std::uint32_t process, std::optional<std::uint64_t> bytes) {
    // Only the soft limit is lowered. The hard one stays unlimited, so that the limit can be
    // lifted again later.
    const rlimit limit{.rlim_cur = bytes.value_or(RLIM_INFINITY), .rlim_max = RLIM_INFINITY};
    if (prlimit(static_cast<pid_t>(process), RLIMIT_FSIZE, &limit, nullptr) != 0) {
        throw std::runtime_error("cannot limit the size of the files of the program");
    }
}

std::string event_at(int second) {
    return fmt::format(R"({{"timestamp":"{}","data":{{"n":{}}}}})",
                       format_timestamp_json(Timestamp::from_unix_seconds(second)), second);
}

HttpReply post_event(std::uint16_t port, int second) {
    return http_post(port, "/api/0/buckets/window/events", "[" + event_at(second) + "]");
}

LostBatch lose_a_batch(std::uint32_t process, std::uint16_t port, const std::filesystem::path& log) {
    limit_file_size(process, std::filesystem::file_size(log));
    LostBatch batch;
    while (batch.answered <= 101 && post_event(port, batch.answered).status == 200) ++batch.answered;
    // The loop drops the reply that ended it, so the same event is posted again to keep its
    // refusal.
    batch.refused = post_event(port, batch.answered);
    limit_file_size(process, std::nullopt);
    return batch;
}

}  // namespace hl::test
