#include "hl-sync/sync_main.h"

#include <thread>

#include "client/client.h"
#include "client/connection.h"
#include "hl-platform/environment.h"
#include "hl-platform/path.h"
#include "hl-platform/stop_request.h"
#include "hl-program/fatal.h"
#include "hl-program/profile.h"
#include "hl-server/logging.h"
#include "hl-server/profile.h"
#include "hl-sync/daemon.h"
#include "hl-sync/dedupe.h"
#include "hl-sync/legacy_clean.h"
#include "hl-sync/list.h"
#include "hl-sync/program_log.h"
#include "hl-sync/settings/local_server.h"
#include "hl-sync/settings/locations.h"
#include "hl-sync/status.h"
#include "hl-sync/sync_command.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;
using client::HlClient;

constexpr std::chrono::milliseconds kPauseBeforeExit{100};

Result<std::string> enter_profile(const Opts& opts) {
    std::string profile =
        choose_profile_name(opts.profile, opts.testing, platform::get_env(program::kProfileVariable));
    program::or_fatal_stop(program::validate_profile_name(profile, program::ProfileStart::LetterOrDigit),
                           "Invalid profile name");
    server::set_profile(profile);
    HL_TRY(server::start_file_logging(kProgramName, profile, opts.verbose));

    if (opts.testing && opts.profile && opts.profile != program::kTestingProfile) {
        kProgramLog.warn("--testing and --profile {0} both given; --profile wins, using '{0}'", profile);
    }
    if (profile != program::kDefaultProfile) kProgramLog.info("Running hl-sync with profile '{}'", profile);
    return profile;
}

Result<LocalServerConfig> choose_endpoint(const Opts& opts, bool testing) {
    LocalServerConfig endpoint{.port = program::default_port(testing)};
    if (is_loopback_host(opts.host)) {
        HL_TRY_ASSIGN(endpoint, read_server_config(testing, opts.config));
    }
    if (endpoint.api_key) kProgramLog.info("Using API key from server config for authentication");
    if (opts.port) endpoint.port = *opts.port;
    return endpoint;
}

class Dispatcher {
public:
    Dispatcher(const Opts& opts, const HlClient& client, std::uint16_t port, std::string_view profile)
        : opts_(opts), client_(client), port_(port), profile_(profile) {}

    Result<> run() {
        switch (opts_.command) {
            case Commands::Daemon: return daemon();
            case Commands::Sync: return sync();
            case Commands::List: return list();
            case Commands::Status: return status();
            case Commands::Dedupe: return dedupe_synced_buckets(client_, opts_.dedupe_buckets, opts_.dry_run);
        }
        return {};
    }

private:
    Result<> daemon() {
        kProgramLog.info("Starting daemon...");
        HL_TRY_ASSIGN(const SyncMode mode, choose_daemon_mode(opts_.pass.mode));
        HL_TRY_ASSIGN(auto listener,
                      error_as_text(platform::StopListener::start([this] { stop_.send({}); })));
        stop_listener_.emplace(std::move(listener));
        HL_TRY_ASSIGN(const SyncSpec spec, pass_spec());
        return run_daemon_loop(client_, spec, mode, stop_);
    }

    Result<> sync() const {
        if (opts_.pass == PassOptions()) {
            HL_TRY_ASSIGN(const fs::path sync_dir, sync_dir_or_complaint());
            return pull_then_push(client_, sync_dir, opts_.pull_hosts);
        }
        HL_TRY_ASSIGN(const SyncSpec spec, pass_spec());
        return run_recorded_pass(client_, spec, opts_.pass.mode.value_or(SyncMode::Both));
    }

    Result<> list() const {
        HL_TRY_ASSIGN(const fs::path sync_dir, sync_dir_or_complaint());
        return run_list(client_, sync_dir);
    }

    Result<> status() const {
        HL_TRY_ASSIGN(const fs::path sync_dir, resolve_sync_dir(opts_.sync_dir));
        HL_TRY(run_status(client_,
                          {.sync_dir = sync_dir, .profile = profile_, .host = opts_.host, .port = port_}));
        return opts_.clean_legacy ? prune_legacy_reexports(client_, sync_dir, opts_.dry_run) : Result<>();
    }

    [[nodiscard]] Result<SyncSpec> pass_spec() const {
        HL_TRY_ASSIGN(const fs::path sync_dir, resolve_sync_dir(opts_.sync_dir));
        return make_sync_spec(sync_dir, opts_.pass);
    }

    [[nodiscard]] Result<fs::path> sync_dir_or_complaint() const {
        Result<fs::path> sync_dir = resolve_sync_dir(opts_.sync_dir);
        if (!sync_dir) return fail("Could not get sync dir");
        return sync_dir;
    }

    const Opts& opts_;
    const HlClient& client_;
    std::uint16_t port_;
    std::string_view profile_;
    // They outlast the daemon's loop, so that a second Ctrl-C does not spoil a clean exit.
    StopChannel stop_;
    std::optional<platform::StopListener> stop_listener_;
};

}  // namespace

Result<> sync_main(const Opts& opts) {
    HL_TRY_ASSIGN(const std::string profile, enter_profile(opts));
    HL_TRY(chosen_sync_dir(opts.sync_dir));
    if (opts.sync_dir) kProgramLog.info("Using sync dir: {}", *opts.sync_dir);

    HL_TRY_ASSIGN(const LocalServerConfig endpoint,
                  choose_endpoint(opts, profile == program::kTestingProfile));
    // `status` is wanted most while the daemon runs, so it takes no lock.
    HL_TRY_ASSIGN(auto connection,
                  client::Connection::open({.host = format_host_for_url(opts.host),
                                            .port = endpoint.port,
                                            .client_name = std::string(kProgramName),
                                            .api_key = endpoint.api_key,
                                            .takes_lock = opts.command != Commands::Status}));
    const HlClient client(std::move(connection));

    Dispatcher dispatcher(opts, client, endpoint.port, profile);
    HL_TRY(dispatcher.run());
    std::this_thread::sleep_for(kPauseBeforeExit);
    return {};
}

}  // namespace hl::sync
