// The server's preparation beside the event loop of a graphical mode.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "hl-desktop/cli_args.h"
#include "hl-desktop/server_preparation.h"
#include "hl-desktop/shell/windows/toolkit.h"

namespace hl::desktop {

// `prepare_server` on a thread of its own. It waits for as long as another program holds the database, and
// a user-interface thread that waited with it could show nothing at all meanwhile: no box, no tray.
class BackgroundPreparation {
public:
    using Outcome = Result<PreparedServer, PreparationError>;

    BackgroundPreparation(UserConfig config, CliArgs args);
    BackgroundPreparation(const BackgroundPreparation&) = delete;
    BackgroundPreparation& operator=(const BackgroundPreparation&) = delete;
    // Gives up a wait that is still under way, which has written nothing, and waits for the thread.
    ~BackgroundPreparation();

    // Blocks until the preparation has ended, or has begun to wait for another program: none then, and
    // `waiting_for` names the database. Once it has been given up there is no wait to show, and it blocks
    // until the end, which then comes soon.
    [[nodiscard]] std::optional<Outcome> outcome_unless_waiting();
    [[nodiscard]] std::filesystem::path waiting_for();

    // After none: `take` gets the outcome from the event loop once it is there. Not at all once the loop has
    // ended.
    void when_done(Toolkit& toolkit, std::function<void(Outcome)> take);

    // For a stop request, from any thread: a wait for another program then ends, and the outcome is "Error:
    // stopped while waiting for database …". False when the preparation had already ended, and a stop
    // then has to go to what it started.
    bool give_up();
    [[nodiscard]] bool given_up();

private:
    void hand_on(std::unique_lock<std::mutex>& lock);

    std::stop_source give_up_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Outcome> outcome_;
    std::optional<std::filesystem::path> waiting_for_;
    bool ended_ = false;
    bool given_up_ = false;
    Toolkit* toolkit_ = nullptr;
    std::function<void(Outcome)> take_;
    std::thread thread_;  // last, since it uses all the above
};

}  // namespace hl::desktop
