#include "hl-notify/stop_requests.h"

#include "hl-notify/log_target.h"

namespace hl::notify {

StopRequests::StopRequests() {
    auto listener = platform::StopListener::start([this] {
        kLog.info("Received interrupt signal (Ctrl+C/SIGTERM), initiating graceful shutdown...");
        source_.request_stop();
    });
    if (listener) listener_.emplace(std::move(*listener));
}

}  // namespace hl::notify
