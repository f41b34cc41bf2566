// A disk that fills under a running program and is freed again: a limit on the size of its files, set from
// outside while it runs, refuses the growth of its files as a full disk does. Not on Windows.
#pragma once

#include <cstdint>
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

// The text that a run which lost answered writes ends with, after their number.
inline constexpr const char* kLostWrites =
    " events were lost after they had been answered as stored, since the database could not commit them";

}  // namespace hl::test
