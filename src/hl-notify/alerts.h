#pragma once

#include <vector>

#include "hl-notify/activity.h"
#include "hl-notify/clock.h"
#include "hl-notify/config.h"
#include "hl-notify/lease.h"
#include "hl-notify/notifier.h"

namespace hl::notify {

// Until shutdown, notifies of each threshold that today's time crosses, once a day. Those already crossed at
// the start pass in silence. It also refreshes the lease, every ten seconds.
void threshold_alerts_monitor(Clock& clock, Activity& activity, Notifier& notifier, CapabilityLease& lease,
                              const std::vector<AlertConfig>& alerts);

}  // namespace hl::notify
