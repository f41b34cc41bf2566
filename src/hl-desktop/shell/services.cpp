/*
 * Runs the server and the modules beside an event loop, with one thread that waits for the server
 * and reports an end that stop has not ordered. The atomic stopping_ ties that thread to stop,
 * which takes everything down in a fixed order.
 */
#include "hl-desktop/shell/services.h"

#include "hl-desktop/modules.h"
#include "hl-desktop/settings.h"

namespace hl::desktop {

Services::Services(PreparedServer prepared, const UserConfig& config, FrontEnd& front_end,
                   OnServerEnd on_server_end)
    : database_lock_(std::move(prepared.database_lock)),
      datastore_(prepared.datastore),
      server_(std::move(prepared.state), prepared.config),
      modules_(start_manager(config, prepared.config.port, datastore_, read_notify_enabled(datastore_),
                             front_end)),
      server_watch_([this, report = std::move(on_server_end)] {
          const Result<> outcome = server_.wait();
          if (!stopping_) report(outcome);
      }) {}

Services::~Services() {
    static_cast<void>(stop());
}

const DatastoreShutdown& Services::stop() {
    // Set before the server stops, so that the watching thread stays silent about an ordered end.
    // That thread is joined below, so the end callback must not call stop on it.
    if (stopping_.exchange(true)) return shutdown_;
    modules_->stop_all_modules();
    server_.stop();
    server_watch_.join();
    shutdown_ = shutdown_datastore(datastore_, std::move(database_lock_));
    if (!shutdown_.clean()) print_shutdown_failure(shutdown_.outcome.error());
    return shutdown_;
}

}  // namespace hl::desktop
