#include "hl-desktop/shell/autostart/autostart.h"

#include "hl-desktop/profile.h"
#include "hl-desktop/shell/autostart/autostart_entry.h"
#include "hl-desktop/shell/autostart/autostart_setting.h"
#include "hl-platform/path.h"

namespace hl::desktop {
namespace {

constexpr const log::Target& kLog = kAutostartLog;

// Older versions used it for every profile.
constexpr std::string_view kDefaultEntryName = "hl-desktop";

constexpr auto kErrorText = &platform::IoError::text;

}  // namespace

Autostart::Autostart(platform::LoginEntries& entries, AutostartOptions options)
    : entries_(entries), options_(std::move(options)), entry_name_(kDefaultEntryName) {
    if (options_.profile == program::kDefaultProfile) return;
    entry_name_ += "-" + options_.profile;
    entry_arguments_ = " --profile " + options_.profile;
}

void Autostart::sync_autostart_at_startup(bool first_run) {
    const auto migrated = migrate_legacy_autostart();
    if (!migrated) {
        known_state_.reset();
        return kLog.warn("Failed to migrate legacy autostart entry; keeping the original for retry: {}",
                         migrated.error());
    }
    const auto registered = read_autostart_state();
    if (!registered) return kLog.warn("Skipping autostart sync: {}", registered.error());
    if (*registered) refresh_autostart_entry();

    const bool configured = options_.config.autostart.enabled;
    if (*registered == configured) return kLog.info("Registered for autostart: {} (in sync)", *registered);
    if (first_run && !*migrated) return apply_first_run_setting(configured);

    kLog.info(
        "OS autostart is {} but config says {}; updating config to match OS (may have been changed outside "
        "the app)",
        *registered, configured);
    if (const auto written = write_autostart_enabled(options_.config_path, options_.config, *registered);
        !written) {
        kLog.warn("Failed to persist OS autostart state to config: {}", log::Lines{written.error()});
    }
}

Result<bool> Autostart::read_autostart_state() {
    const auto enabled = entries_.is_enabled(entry_name_);
    if (!enabled) return fail("Failed to read autostart state: {}", enabled.error());
    known_state_ = *enabled;
    return *enabled;
}

Result<> Autostart::set_autostart(bool wanted) {
    HL_TRY_ASSIGN(const bool previous, read_autostart_state());
    HL_TRY(set_os_autostart(wanted));
    HL_TRY(verify_state(wanted));

    const auto written = write_autostart_enabled(options_.config_path, options_.config, wanted);
    if (written) {
        kLog.info("Autostart set to {} (config and OS in sync)", wanted);
    } else if (const auto undone = set_os_autostart(previous)) {
        known_state_ = previous;
    } else {
        kLog.error("Failed to roll back autostart after a failed config write: {}", undone.error());
    }
    return written;
}

Result<> Autostart::toggle_autostart() {
    const auto toggled = read_autostart_state().and_then([this](bool on) { return set_autostart(!on); });
    if (!toggled) kLog.error("{}", toggled.error());
    return toggled;
}

bool Autostart::checkmark() {
    if (known_state_) return *known_state_;
    const auto state = read_autostart_state();
    if (!state) kLog.warn("{}; falling back to the configured value for the tray checkmark", state.error());
    return state.value_or(options_.config.autostart.enabled);
}

Result<> Autostart::switch_entry(bool on) {
    // Whatever comes of it, the state has to be read again.
    known_state_.reset();
    if (!on) return entries_.remove(entry_name_).map_error(kErrorText);
    if (options_.executable.empty()) return fail("the program's own path is unknown");
    HL_TRY_ASSIGN(const auto command, join_autostart_command(options_.executable, entry_arguments_));
    return entries_.enable(entry_name_, command).map_error(kErrorText);
}

Result<> Autostart::set_os_autostart(bool on) {
    const auto switched = switch_entry(on);
    if (!switched) return fail("Failed to {} autostart: {}", on ? "enable" : "disable", switched.error());
    return {};
}

Result<> Autostart::verify_state(bool wanted) {
    HL_TRY_ASSIGN(const bool state, read_autostart_state());
    if (state != wanted) return fail("Autostart is still {} after requesting {}", state, wanted);
    return {};
}

// True when there was an older entry. It goes only after its replacement has been seen to work, so a failed
// move is tried again at the next start.
Result<bool> Autostart::migrate_legacy_autostart() {
    if (entry_name_ == kDefaultEntryName) return false;
    const auto command = entries_.command(kDefaultEntryName);
    if (!command) {
        const auto& [step, error] = command.error();
        return step == platform::LoginCommandError::Step::OpenEntries
                   ? fail("Failed to open legacy Windows Run key: {}", error)
                   : fail("Failed to read legacy Windows Run value: {}", error);
    }
    if (!*command || !command_selects_profile(**command, options_.profile)) return false;

    const auto wanted = entries_.is_enabled(kDefaultEntryName);
    if (!wanted) return fail("Failed to read legacy Windows autostart state: {}", wanted.error());
    const auto is_enabled = [this] { return entries_.is_enabled(entry_name_).map_error(kErrorText); };
    HL_TRY_ASSIGN(const bool must_switch, *wanted ? Result<bool>(true) : is_enabled());
    if (must_switch) HL_TRY(switch_entry(*wanted));
    HL_TRY_ASSIGN(known_state_, is_enabled());
    if (known_state_ != *wanted) return fail("Replacement autostart entry did not reach enabled={}", *wanted);

    if (const auto removed = entries_.remove(kDefaultEntryName); !removed) {
        return fail("Failed to remove legacy Windows Run value: {}", removed.error());
    }
    return true;
}

void Autostart::refresh_autostart_entry() {
    const std::filesystem::path& running = options_.executable;
    const std::string command = entries_.command(entry_name_).value_or(std::nullopt).value_or("");
    const auto registered = split_autostart_command(command);
    if (running.empty() || !registered) return;
    if (same_executable(platform::path_from_utf8(registered->executable), running)) return;

    kLog.info("Autostart entry runs '{}' but this build is '{}'; re-registering", registered->executable,
              running);
    const auto refreshed =
        repoint_autostart_command(command, running).and_then([this](const std::string& repointed) {
            return entries_.enable(entry_name_, repointed).map_error(kErrorText);
        });
    if (!refreshed) return kLog.warn("Failed to refresh the autostart entry: {}", refreshed.error());
    kLog.info("Autostart entry now runs '{}'", running);
}

void Autostart::apply_first_run_setting(bool wanted) {
    if (const auto switched = switch_entry(wanted); !switched) {
        return kLog.warn("Failed to set autostart to {} on first run: {}", wanted, switched.error());
    }
    if (const auto verified = verify_state(wanted); !verified) return kLog.warn("{}", verified.error());
    kLog.info("Registered for autostart: {}", wanted);
}

}  // namespace hl::desktop
