#pragma once

#include "hl-base/log.h"

namespace hl::notify {

// Nearly all of the program logs under its own name.
inline constexpr log::Target kLog{"hl_notify"};

}  // namespace hl::notify
