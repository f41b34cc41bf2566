// A stop request while a graphical mode has no server of its own to hear it.
#pragma once

#include <mutex>
#include <optional>

#include "hl-desktop/shell/background_preparation.h"
#include "hl-desktop/shell/windows/toolkit.h"
#include "hl-platform/stop_request.h"

namespace hl::desktop {

// The preparation may wait for another program for hours, and a stop meanwhile must end that wait, which has
// written nothing: the preparation then fails, and says so. Once it has ended, a stop ends the event loop in
// order instead. A server that runs hears stops of its own, so this is to go once one does.
class PreparationStop {
public:
    // Listens from now on. A stop that ends no wait waits for a toolkit, until one is given.
    explicit PreparationStop(BackgroundPreparation& preparation, Toolkit* toolkit = nullptr);
    PreparationStop(const PreparationStop&) = delete;
    PreparationStop& operator=(const PreparationStop&) = delete;

    // From now on a stop ends the event loop of `toolkit`; one that came before does so as soon as it runs.
    void end_loop_of(Toolkit& toolkit);

private:
    void on_request();

    BackgroundPreparation& preparation_;
    std::mutex mutex_;
    Toolkit* toolkit_ = nullptr;
    bool pending_ = false;
    std::optional<platform::StopListener> listener_;  // last, since it calls on all the above
};

}  // namespace hl::desktop
