#pragma once

#include <QObject>

#include "hl-desktop/shell/windows/toolkit.h"

namespace hl::desktop {

// Runs in the event loop. When `owner` is destroyed first, the request is dropped and nothing more is
// reported.
void start_fetch(Fetch fetch, QObject& owner);

}  // namespace hl::desktop
