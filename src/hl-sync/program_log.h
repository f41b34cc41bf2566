#pragma once

#include "hl-base/log.h"

namespace hl::sync {

// The target of start-up, and of what `daemon` and `sync` say around their passes.
inline constexpr log::Target kProgramLog{"hl_sync"};

}  // namespace hl::sync
