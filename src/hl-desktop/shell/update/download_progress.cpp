/*
 * Adds up the pieces of a download and decides for each whether it is worth a log line or a
 * display update.
 */
#include "hl-desktop/shell/update/download_progress.h"

#include <algorithm>
#include <utility>

namespace hl::desktop {
namespace {

constexpr std::uint64_t kBytesBetweenCounts = std::uint64_t{256} * 1024;

}  // namespace

DownloadProgress::Step DownloadProgress::advance(std::uint64_t length, std::optional<std::uint64_t> total) {
    const bool first = downloaded_ == 0;
    downloaded_ += length;
    if (!total) {
        if (!first && downloaded_ - last_status_bytes_ < kBytesBetweenCounts) return {};
        last_status_bytes_ = downloaded_;
        return {.show_byte_count = true};
    }

    // A total of 0 gives infinity, or with nothing downloaded no number at all.
    const double percent = static_cast<double>(downloaded_) / static_cast<double>(*total) * 100;
    const std::uint64_t whole = percent > 0 ? static_cast<std::uint64_t>(std::min(percent, 100.0)) : 0;
    const std::uint64_t decile = whole - whole % 10;
    Step step;
    // An empty optional compares less than any number, so the first piece reports even 0. With 212
    // of 800 bytes percent is 26.5, whole 26 and decile 20; if 200 bytes were reported before,
    // only the percentage is new.
    if (std::exchange(last_logged_decile_, decile) < decile) step.decile_to_log = decile;
    if (std::exchange(last_shown_percent_, whole) < whole) step.percent_to_show = percent;
    return step;
}

}  // namespace hl::desktop
