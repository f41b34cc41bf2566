#pragma once

#include <string>
#include <string_view>

#include "hl-base/result.h"
#include "hl-platform/file.h"

namespace hl::client {

// Marks that a client runs under a name, until it is destroyed or its process ends in whatever way.
class SingleInstance {
public:
    explicit SingleInstance(platform::File locked) : lock_file_(std::move(locked)) {}

private:
    platform::File lock_file_;
};

struct SingleInstanceError {
    enum class Kind { AlreadyRunning, Io, LockDirCreation };

    Kind kind = Kind::Io;
    std::string cause;  // for `Io`

    [[nodiscard]] std::string text() const;
};

// The lock is on a file of that name in the user's "client_locks" folder. The file is never removed: two
// processes could then each lock a file of their own under the one name.
[[nodiscard]] Result<SingleInstance, SingleInstanceError> acquire_single_instance_lock(std::string_view name);

}  // namespace hl::client
