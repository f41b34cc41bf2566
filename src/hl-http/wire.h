#pragma once

#include <span>
#include <string_view>

#include "hl-base/result.h"

namespace hl::http {

// The bytes to and from one client. Calls block, and fail when the client is gone or has been given up.
class Wire {
public:
    // 0 once the client has finished sending.
    [[nodiscard]] virtual Result<std::size_t> receive(std::span<char> buffer) = 0;
    [[nodiscard]] virtual Result<> send(std::string_view bytes) = 0;

    virtual void finish_sending() = 0;
    // Makes the close an error at the client's end.
    virtual void abort() = 0;

protected:
    ~Wire() = default;
};

}  // namespace hl::http
