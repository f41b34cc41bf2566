// Switches that live in the server's settings, where the dashboard and hl-notify see them too. Whatever is
// not exactly the JSON value true reads as false.
#pragma once

#include "hl-datastore/datastore.h"

namespace hl::desktop {

[[nodiscard]] bool read_notify_enabled(const datastore::DatastoreHandle& datastore);

// Leaves hl-notify's other settings as they are. False, and logged, when it could not be stored.
bool write_notify_enabled(const datastore::DatastoreHandle& datastore, bool enabled);

// A supporter is not invited to become one.
[[nodiscard]] bool read_supporter_setting(const datastore::DatastoreHandle& datastore);

// Whether HL_DISABLE_AUTO_UPDATE is "1", "on", "yes" or "true", in any case.
[[nodiscard]] bool auto_update_disabled();

}  // namespace hl::desktop
