// Starting at login. The system's entry is the truth, and `autostart.enabled` in the configuration mirrors
// it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "hl-base/result.h"
#include "hl-desktop/user_config.h"
#include "hl-platform/login_entries.h"

namespace hl::desktop {

struct AutostartOptions {
    std::string profile;
    std::filesystem::path executable;  // the running one; empty when it is not known
    std::filesystem::path config_path;
    UserConfig config;  // as it was loaded
};

// For one thread.
class Autostart {
public:
    Autostart(platform::LoginEntries& entries, AutostartOptions options);

    // Moves an older version's entry, points a stale one at this program, and settles a disagreement: in
    // favour of the configuration on the first run, of the system ever after. Failures are logged.
    void sync_autostart_at_startup(bool first_run);

    [[nodiscard]] Result<bool> read_autostart_state();

    // Changes the entry and then the file. When the file cannot be written, the entry is changed back.
    [[nodiscard]] Result<> set_autostart(bool wanted);

    // Sets the opposite of the entry's present state. A failure is also logged.
    [[nodiscard]] Result<> toggle_autostart();

    // What the tray shows: the last known state, else the system's answer, else the configured value.
    [[nodiscard]] bool checkmark();

private:
    [[nodiscard]] Result<> switch_entry(bool on);
    [[nodiscard]] Result<> set_os_autostart(bool on);
    [[nodiscard]] Result<> verify_state(bool wanted);
    [[nodiscard]] Result<bool> migrate_legacy_autostart();
    void refresh_autostart_entry();
    void apply_first_run_setting(bool wanted);

    platform::LoginEntries& entries_;
    AutostartOptions options_;
    std::string entry_name_;
    std::string entry_arguments_;
    std::optional<bool> known_state_;
};

}  // namespace hl::desktop
