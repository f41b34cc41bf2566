// A disk that fills under a running program and is freed again: a limit on the size of its files, set from
// outside while it runs, refuses the growth of its files as a full disk does. Not on Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/http.h"

namespace hl::test {

// None lifts the limit.
void limit_file_size(std::uint32_t process, std::optional<std::uint64_t> bytes);

// An event at that second of 1970, whose data holds the number.
std::string event_at(int second);

// Stores one such event in the bucket "window".
HttpReply post_event(std::uint16_t port, int second);

// Fills the disk under `process` at the size that its write-ahead log `log` has now, posts events into the
// bucket "window" until one is refused, and frees the disk again: the batch that was open is answered and
// then lost. Gives how many were answered and the refused one's reply.
struct LostBatch {
    int answered = 0;
    HttpReply refused;
};
[[nodiscard]] LostBatch lose_a_batch(std::uint32_t process, std::uint16_t port,
                                     const std::filesystem::path& log);

// The text that a run which lost answered writes ends with, after their number.
inline constexpr const char* kLostWrites =
    " events were lost after they had been answered as stored, since the database could not commit them";

}  // namespace hl::test
