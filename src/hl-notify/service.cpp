#include "hl-notify/service.h"

#include <cstdlib>
#include <functional>
#include <stop_token>
#include <thread>

#include "hl-notify/alerts.h"
#include "hl-notify/checkin.h"
#include "hl-notify/endpoint.h"
#include "hl-notify/log_target.h"
#include "hl-notify/schedules.h"
#include "hl-notify/thread_group.h"

namespace hl::notify {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kSuggestedHttpPort = 5667;

// Long enough that the second half of an impatient double Ctrl+C is still caught.
constexpr auto kShutdownPause = 100ms;
// A thread that only waits is gone well within this, even on a busy computer.
constexpr auto kShutdownPatience = 900ms;

// Everything that can hang runs on a thread of the group, so the main thread is always free to shut down.
class Service {
public:
    Service(const client::NotifyClient& client, const NotificationConfig& config, bool output_only,
            const StopRequests& stops)
        : client_(client),
          config_(config),
          stops_(stops),
          lease_(client.host_name()),
          activity_(client, clock_),
          notifier_(system_outlets(output_only), clock_, {.queue = &queue_, .lease = &lease_}) {}

    void run() {
        kLog.info("Starting notification service...");
        if (const auto written = lease_.refresh_heartbeat(clock_.now()); !written) {
            kLog.warn("Failed to write capability lease: {} (continuing anyway)", written.error());
        }
        threads_.start([this] { notification_worker_thread(clock_, queue_, notifier_); });
        threads_.start([this] {
            telemetry_heartbeat_thread(clock_, client_, notifier_.telemetry(), notifier_.output_only());
        });
        if (stops_.are_heard()) {
            kLog.debug("Signal handler installed successfully");
        } else {
            kLog.warn(
                "Failed to setup signal handler: Ctrl-C error: Unexpected system error. "
                "Continuing without graceful shutdown support.");
        }
        threads_.start([this] {
            greet_with_checkins();
            start_configured_threads();
            threshold_alerts_monitor(clock_, activity_, notifier_, lease_, config_.alerts);
        });

        clock_.wait_for_shutdown();
        shut_down();
    }

private:
    void greet_with_checkins() {
        if (const auto sent = send_initial_checkins(activity_, notifier_); !sent) {
            kLog.warn("Failed to send initial checkins: {} (continuing anyway)", sent.error());
        } else if (config_.productivity_score) {
            threads_.start([this] { delayed_productivity_score_thread(clock_, activity_, notifier_); });
        }
    }

    void start_configured_threads() {
        if (config_.hourly_checkins) {
            threads_.start([this] { hourly_checkin_thread(clock_, activity_, notifier_); });
        } else {
            kLog.info("Hourly checkins disabled in configuration");
        }
        if (config_.new_day_greetings) {
            threads_.start(
                [this] { new_day_thread(clock_, activity_, notifier_, config_.productivity_score); });
        } else {
            kLog.info("New day greetings disabled in configuration");
        }
        if (config_.server_monitoring) {
            threads_.start([this] { server_monitor_thread(clock_, client_, notifier_); });
        } else {
            kLog.info("Server monitoring disabled in configuration");
        }
        if (config_.http_port != 0) {
            threads_.start([this] { http_notify_server_thread(clock_, queue_, config_.http_port); });
        } else {
            kLog.info("HTTP notification server disabled (set http_port = {} in config to enable)",
                      kSuggestedHttpPort);
        }
    }

    void shut_down() {
        std::this_thread::sleep_for(kShutdownPause);
        const bool all_done = threads_.wait_until_done(kShutdownPatience);
        if (const auto removed = lease_.remove(); !removed) {
            kLog.warn("Failed to remove capability lease on shutdown: {}", removed.error());
        }
        kLog.info("Shutdown complete");
        // A stuck thread can neither be joined nor be left with objects that are destroyed under it.
        if (!all_done) std::_Exit(EXIT_SUCCESS);
    }

    const client::NotifyClient& client_;
    const NotificationConfig& config_;
    const StopRequests& stops_;
    SystemClock clock_{stops_.token()};
    NotificationQueue queue_;
    // The worker may be waiting for a notification.
    std::stop_callback<std::function<void()>> close_queue_{stops_.token(), [this] { queue_.close(); }};
    CapabilityLease lease_;
    Activity activity_;
    Notifier notifier_;
    ThreadGroup threads_;  // last: they use all of the above
};

}  // namespace

void run_service(const client::NotifyClient& client, const NotificationConfig& config, bool output_only,
                 const StopRequests& stops) {
    Service(client, config, output_only, stops).run();
}

}  // namespace hl::notify
