#include "hl-base/bounded_log.h"

#include <chrono>

namespace hl::log {
namespace {

constexpr bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// The longest sequence that UTF-8 has.
constexpr std::size_t kMaxCharacterLength = 4;

}  // namespace

std::string quoted_part(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t cut = limit;
    // Bytes that are not UTF-8 may all look like continuations: those are cut anywhere.
    for (std::size_t step = 1; step < kMaxCharacterLength && cut > 0 && is_continuation_byte(text[cut]);
         ++step) {
        --cut;
    }
    if (is_continuation_byte(text[cut])) cut = limit;
    return fmt::format("{}… ({} bytes)", text.substr(0, cut), text.size());
}

SpacedLog::SpacedLog(Target target, Level level, std::string_view unlogged_noun, Uptime uptime,
                     Duration spacing)
    : target_(target),
      level_(level),
      unlogged_noun_(unlogged_noun),
      uptime_(std::move(uptime)),
      spacing_(spacing) {}

Duration SpacedLog::steady_uptime() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

void SpacedLog::flush() {
    const std::lock_guard lock(mutex_);
    log_unlogged();
}

bool SpacedLog::is_due() {
    const Duration now = uptime_();
    if (last_logged_ && now - *last_logged_ < spacing_) {
        ++unlogged_;
        return false;
    }
    last_logged_ = now;
    return true;
}

void SpacedLog::log_unlogged() {
    if (unlogged_ > 0) target_.log(level_, "{} more {} were not logged", unlogged_, unlogged_noun_);
    unlogged_ = 0;
}

}  // namespace hl::log
