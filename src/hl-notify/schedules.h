// The threads that notify by the clock. Each returns at shutdown, and logs its failures and goes on.
#pragma once

#include "client/notify_client.h"
#include "hl-notify/activity.h"
#include "hl-notify/clock.h"
#include "hl-notify/notifier.h"

namespace hl::notify {

// Sums up the day at each full local hour at which the user is active.
void hourly_checkin_thread(Clock& clock, Activity& activity, Notifier& notifier);

// Greets the user when first seen on a new day, and may follow that with yesterday's score.
void new_day_thread(Clock& clock, Activity& activity, Notifier& notifier, bool productivity_score);

// Tells when the server stops answering and when it answers again.
void server_monitor_thread(Clock& clock, const client::NotifyClient& client, Notifier& notifier);

// Sends yesterday's score once, late enough not to crowd the notifications before it.
void delayed_productivity_score_thread(Clock& clock, Activity& activity, Notifier& notifier);

}  // namespace hl::notify
