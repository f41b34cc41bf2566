#pragma once

#include "hl-base/log.h"

namespace hl::sync {

// A pass tells its story under one target, whichever of its files is speaking.
inline constexpr log::Target kSyncLog{"hl_sync::sync"};

}  // namespace hl::sync
