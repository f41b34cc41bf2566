#include "hl-desktop/modules.h"

#include "hl-desktop/config_edit.h"
#include "hl-desktop/dirs.h"
#include "hl-desktop/settings.h"
#include "hl-platform/environment.h"

namespace hl::desktop {

std::unique_ptr<ModuleManager> start_manager(const UserConfig& config, std::uint16_t port,
                                             const datastore::DatastoreHandle& datastore, bool notify_enabled,
                                             FrontEnd& front_end) {
    ManagerOptions options{
        .config = config,
        .module_dirs = module_dirs(),
        .search_path = platform::search_path(),
        .port = port,
        .notify_enabled = notify_enabled,
        .save_autostart_change = [](const std::string& name,
                                    bool enabled) { save_autostart_change(config_path(), name, enabled); },
        .write_notify_enabled =
            [datastore](bool enabled) { return write_notify_enabled(datastore, enabled); },
    };
    return std::make_unique<ModuleManager>(std::move(options), front_end);
}

}  // namespace hl::desktop
