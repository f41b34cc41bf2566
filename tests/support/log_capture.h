#pragma once

#include <memory>
#include <string>
#include <vector>

namespace hl::test {

// Collects what any thread logs while it lives, each record as "LEVEL target: message".
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] std::vector<std::string> lines() const;
    // How many of the lines so far contain `text`.
    [[nodiscard]] std::size_t count(std::string_view text) const;
    // Waits until a line contains `text`; false when none does within half a minute.
    [[nodiscard]] bool wait_for(std::string_view text) const;

private:
    struct Lines;
    std::shared_ptr<Lines> lines_;
};

}  // namespace hl::test
