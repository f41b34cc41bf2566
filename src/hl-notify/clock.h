#pragma once

#include <stop_token>

#include "hl-base/stop_pause.h"
#include "hl-base/time.h"
#include "hl-notify/calendar.h"

namespace hl::notify {

// Time as the service meets it. Every schedule and cache is given one, so that a test lives through days at
// once.
class Clock {
public:
    virtual ~Clock() = default;

    [[nodiscard]] virtual Timestamp now() const = 0;
    [[nodiscard]] virtual const TimeZone& zone() const = 0;
    // The time since some moment in the past. Setting the clock does not change it.
    [[nodiscard]] virtual Duration uptime() const = 0;

    // Lets `span` pass. Returns false, at once, when the service is shutting down.
    [[nodiscard]] virtual bool wait(Duration span) = 0;

    void wait_for_shutdown();
    [[nodiscard]] bool shutting_down() { return !wait(Duration()); }
    [[nodiscard]] Day today() const { return activity_day(now(), zone()); }

    // Whether less than `lifetime` has passed since `then`. A `then` ahead of the clock counts as long past:
    // the clock has been set back, and the time until it comes round again could be anything.
    [[nodiscard]] bool is_within(Timestamp then, Duration lifetime) const {
        const Timestamp current = now();
        return then <= current && current - then < lifetime;
    }
};

// The computer's clocks and time zone. Any thread may use it.
class SystemClock final : public Clock {
public:
    explicit SystemClock(const std::stop_token& shutdown = {});

    [[nodiscard]] Timestamp now() const override { return Timestamp::now(); }
    [[nodiscard]] const TimeZone& zone() const override { return zone_; }
    [[nodiscard]] Duration uptime() const override;
    [[nodiscard]] bool wait(Duration span) override;

private:
    StopPause shutdown_;
    TimeZone zone_;
};

}  // namespace hl::notify
