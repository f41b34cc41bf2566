#pragma once

#include <cstdint>
#include <memory>

#include "hl-datastore/datastore.h"
#include "hl-desktop/manager/module_manager.h"
#include "hl-desktop/user_config.h"

namespace hl::desktop {

// The module manager of this program, in any mode: it searches the program's own folder and PATH, and keeps
// the user's choices in the configuration file and the datastore. `notify_enabled` is the stored switch
// (`read_notify_enabled`).
[[nodiscard]] std::unique_ptr<ModuleManager> start_manager(const UserConfig& config, std::uint16_t port,
                                                           const datastore::DatastoreHandle& datastore,
                                                           bool notify_enabled, FrontEnd& front_end);

}  // namespace hl::desktop
