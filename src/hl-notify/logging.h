#pragma once

#include "hl-notify/error.h"

namespace hl::notify {

// From here on every record goes to standard error and to "hl-notify.log", which is first rotated if it has
// grown large. Standard output is left to the notifications.
[[nodiscard]] NotifyResult<> setup_logging(bool verbose);

}  // namespace hl::notify
