/*
 * Settles the daemon's sync mode and then repeats recorded passes, with the stop channel serving
 * as both timer and off switch.
 */
#include "hl-sync/daemon.h"

#include "hl-platform/path.h"
#include "hl-sync/program_log.h"
#include "hl-sync/settings/locations.h"
#include "hl-sync/settings/sync_config.h"
#include "hl-sync/sync_command.h"

namespace hl::sync {

Result<SyncMode> choose_daemon_mode(std::optional<SyncMode> option) {
    if (option) {
        kProgramLog.info("hl-sync: explicit --mode {} overrides config", mode_name(*option));
        return *option;
    }
    // Reached only without the option, so an explicit mode neither reads nor creates the
    // configuration.
    HL_TRY_ASSIGN(const std::filesystem::path folder, sync_config_dir());
    HL_TRY_ASSIGN(const SyncConfig config, load_or_create_sync_config(folder));
    const SyncMode mode = config.daemon.pull ? SyncMode::Both : SyncMode::Push;
    kProgramLog.info("hl-sync config: {} (pull={}) -> daemon mode: {}", sync_config_file(folder),
                     config.daemon.pull, mode_name(mode));
    return mode;
}

Result<> run_daemon_loop(const client::HlClient& client, const SyncSpec& spec, SyncMode mode,
                         StopChannel& stop, std::chrono::milliseconds pause) {
    // The pass comes before the first wait, so one runs even if a stop message is already there.
    // Only a timeout starts another round; a message, or any other receive error, ends the loop as
    // a success.
    do {
        if (Result<> passed = run_recorded_pass(client, spec, mode); !passed) {
            kProgramLog.error("Error during sync cycle: {}", passed.error());
            return passed;
        }
        kProgramLog.info("Sync pass done, sleeping for 5 minutes");
    } while (stop.receive_for(pause) == fail(ReceiveError::Timeout));
    kProgramLog.info("Termination signal received, shutting down.");
    return {};
}

}  // namespace hl::sync
