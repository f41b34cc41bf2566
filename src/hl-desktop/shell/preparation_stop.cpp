/*
 * Turns a stop request into one of two ends: giving up the preparation's wait, or else leaving the
 * event loop. A request that finds no toolkit yet is kept in pending_ until end_loop_of delivers
 * it.
 */
#include "hl-desktop/shell/preparation_stop.h"

namespace hl::desktop {
namespace {

void leave_loop_of(Toolkit& toolkit) {
    toolkit.post([&toolkit] { toolkit.leave({}); });
}

}  // namespace

PreparationStop::PreparationStop(BackgroundPreparation& preparation, Toolkit* toolkit)
    : preparation_(preparation), toolkit_(toolkit) {
    if (auto listener = platform::StopListener::start([this] { on_request(); })) {
        listener_.emplace(std::move(*listener));
    }
}

void PreparationStop::end_loop_of(Toolkit& toolkit) {
    const std::lock_guard lock(mutex_);
    toolkit_ = &toolkit;
    if (std::exchange(pending_, false)) leave_loop_of(toolkit);
}

void PreparationStop::on_request() {
    if (preparation_.give_up()) return;
    // The lock keeps storing a toolkit and noting a request apart, so neither can miss the other.
    const std::lock_guard lock(mutex_);
    if (toolkit_) return leave_loop_of(*toolkit_);
    pending_ = true;
}

}  // namespace hl::desktop
