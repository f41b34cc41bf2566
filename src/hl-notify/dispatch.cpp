/*
 * Takes the program from its parsed command line to its work: it loads the local settings,
 * connects, waits for the server, lets the server's settings replace the local ones, and then
 * sends one checkin or runs the service. The wait has to come before the server's settings are
 * asked for, since a server that is not up yet would leave the local ones in force. Stop requests
 * exist for the service alone, and reach the wait through the clock, so a shutdown also ends the
 * retries at start-up.
 */
#include "hl-notify/dispatch.h"

#include <optional>

#include "client/connection.h"
#include "hl-notify/checkin.h"
#include "hl-notify/config.h"
#include "hl-notify/log_target.h"
#include "hl-notify/service.h"

namespace hl::notify {
namespace {

constexpr int kStartupAttempts = 5;

Result<client::NotifyClient> create_client(const Cli& cli) {
    // The name is part of the lock's, so a checkin can run beside the service.
    auto connection = client::Connection::open(
        {.host = "127.0.0.1",
         .port = cli.server_port(),
         .client_name = cli.command == NotifyCommand::Start ? "hl-notify" : "hl-notify-checkin"});
    if (!connection) return fail("Failed to create client: {}", connection.error());
    return client::NotifyClient(std::move(*connection));
}

NotifyResult<> run_checkin(const Cli& cli, const Clock& clock, const client::NotifyClient& client) {
    Activity activity(client, clock);
    Notifier notifier(system_outlets(cli.output_only), clock, {});
    if (cli.command == NotifyCommand::CheckinDetailed) return send_detailed_checkin(activity, notifier);
    return send_checkin(activity, notifier, kTodayTitle);
}

}  // namespace

NotifyResult<bool> wait_for_server(Clock& clock, const client::NotifyClient& client, NotifyCommand command) {
    std::chrono::seconds delay(1);
    // The delay doubles after each failure: 1, 2, 4 and 8 seconds make fifteen, and the fifth
    // failure returns before a fifth wait.
    for (int attempt = 1;; ++attempt, delay *= 2) {
        const auto answered = client.get_info();
        if (answered) return true;
        const Error error = answered.error();
        // A checkin passes the error on as it is, without a count of attempts.
        if (command != NotifyCommand::Start) return fail(error);
        // Also one that came while the last attempt was under way.
        if (clock.shutting_down()) return false;
        // Comes after the look at the shutdown, so a stop during the last attempt ends quietly and
        // not as an error.
        if (attempt == kStartupAttempts) {
            return fail(
                error.within(fmt::format("Horalog server unavailable after {} startup attempts", attempt)));
        }
        kLog.warn("Horalog server not ready (attempt {}/{}): {}; retrying in {}s", attempt, kStartupAttempts,
                  error, delay.count());
        if (!clock.wait(delay)) return false;
    }
}

NotifyResult<> load_config_and_dispatch(const Cli& cli) {
    HL_TRY_ASSIGN(auto local_config, load_or_create_config(cli.config.value_or(default_config_path())));
    HL_TRY_ASSIGN(const client::NotifyClient client, create_client(cli));
    // A checkin has no orderly stop: it ends at once.
    std::optional<StopRequests> stops;
    if (cli.command == NotifyCommand::Start) stops.emplace();
    // A token made without a source can never be asked to stop, so a checkin's clock sees no
    // shutdown.
    SystemClock clock(stops ? stops->token() : std::stop_token());
    HL_TRY_ASSIGN(const bool answered, wait_for_server(clock, client, cli.command));
    // Being stopped while still waiting is an orderly end, hence success.
    if (!answered) return {};

    const NotificationConfig config = apply_server_config(client, std::move(local_config));
    // Judged on the settings in force, so the server's can switch notifications on or off whatever
    // the local file says.
    if (!config.enabled) {
        kLog.info("Notifications disabled; set enabled = true in hl-notify settings to opt in");
        return {};
    }
    if (!stops) return run_checkin(cli, clock, client);
    run_service(client, config, cli.output_only, *stops);
    return {};
}

}  // namespace hl::notify
