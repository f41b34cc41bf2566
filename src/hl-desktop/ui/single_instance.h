#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include "hl-platform/file.h"

namespace hl::desktop {

// Keeps a user to one instance of an application, whatever its profile. A file lock decides who is first, so
// a crash leaves nothing in the way; a local socket carries the word of later launches.
class SingleInstance {
public:
    explicit SingleInstance(std::string_view identifier);

    // False when another instance runs, which has then been told. The claim lasts as long as this object.
    [[nodiscard]] bool claim(std::function<void()> on_second_launch);

    // Keeps the claim, for an instance that is on its way out.
    void stop_listening() { server_.close(); }

private:
    [[nodiscard]] platform::IoResult<bool> take_lock();
    void listen(std::function<void()> on_second_launch);

    QString address_;
    std::optional<platform::File> lock_;
    QLocalServer server_;
};

}  // namespace hl::desktop
