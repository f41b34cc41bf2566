#pragma once

#include <cstdint>
#include <optional>

namespace hl::desktop {

// Thins the pieces of one download out to the few that the log and the window should hear of.
class DownloadProgress {
public:
    struct Step {
        std::optional<std::uint64_t> decile_to_log;  // 0, 10, ... 100, each at most once
        std::optional<double> percent_to_show;       // whenever the whole percentage has grown
        bool show_byte_count = false;                // without a total: at first, then every 256 KiB
    };

    Step advance(std::uint64_t length, std::optional<std::uint64_t> total);

    [[nodiscard]] std::uint64_t downloaded() const { return downloaded_; }

private:
    std::uint64_t downloaded_ = 0;
    std::optional<std::uint64_t> last_logged_decile_;
    std::optional<std::uint64_t> last_shown_percent_;
    std::uint64_t last_status_bytes_ = 0;
};

}  // namespace hl::desktop
