// Instants and spans. No operation overflows: the operators stop at the ends of the range, and the checked
// functions say when they would have.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/result.h"

namespace hl {

inline constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

[[nodiscard]] constexpr std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b) {
    using Limits = std::numeric_limits<std::int64_t>;
    if (b > 0 ? a > Limits::max() - b : a < Limits::min() - b) return std::nullopt;
    return a + b;
}

[[nodiscard]] constexpr std::optional<std::int64_t> checked_sub(std::int64_t a, std::int64_t b) {
    using Limits = std::numeric_limits<std::int64_t>;
    if (b < 0 ? a > Limits::max() + b : a < Limits::min() + b) return std::nullopt;
    return a - b;
}

// A signed span in whole nanoseconds, about ±292 years. Whole std::chrono durations convert to it: `5s`,
// `24h`.
class Duration {
public:
    constexpr Duration() = default;

    template <class Rep, class Period>
    constexpr Duration(std::chrono::duration<Rep, Period> span) {
        static_assert(std::is_integral_v<Rep>, "fractions go through duration_from_seconds");
        constexpr std::int64_t unit = std::chrono::nanoseconds(std::chrono::duration<Rep, Period>(1)).count();
        const std::int64_t count = span.count();
        nanos_ = count > kMax / unit ? kMax : count < kMin / unit ? kMin : count * unit;
    }

    [[nodiscard]] static constexpr Duration from_nanos(std::int64_t nanos) {
        return std::chrono::nanoseconds(nanos);
    }
    [[nodiscard]] static constexpr Duration max() { return from_nanos(kMax); }
    [[nodiscard]] static constexpr Duration min() { return from_nanos(kMin); }

    [[nodiscard]] constexpr std::int64_t nanos() const { return nanos_; }
    // Rounded toward zero.
    [[nodiscard]] constexpr std::int64_t whole_seconds() const { return nanos_ / kNanosPerSecond; }
    [[nodiscard]] constexpr std::chrono::nanoseconds to_chrono() const {
        return std::chrono::nanoseconds(nanos_);
    }

    friend constexpr auto operator<=>(Duration, Duration) = default;
    friend constexpr Duration operator+(Duration a, Duration b) {
        return from_nanos(checked_add(a.nanos_, b.nanos_).value_or(b.nanos_ > 0 ? kMax : kMin));
    }
    friend constexpr Duration operator-(Duration a, Duration b) {
        return from_nanos(checked_sub(a.nanos_, b.nanos_).value_or(b.nanos_ < 0 ? kMax : kMin));
    }
    constexpr Duration operator-() const { return Duration() - *this; }
    constexpr Duration& operator+=(Duration other) { return *this = *this + other; }
    constexpr Duration& operator-=(Duration other) { return *this = *this - other; }

private:
    static constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

    std::int64_t nanos_ = 0;
};

// Rounds to whole nanoseconds, halves away from zero. None for NaN and beyond ±2^63 ns.
[[nodiscard]] std::optional<Duration> duration_from_seconds(double seconds);

[[nodiscard]] constexpr double duration_as_seconds(Duration duration) {
    return static_cast<double>(duration.nanos()) / 1e9;
}

// A reading of a calendar and a clock, in no particular time zone.
struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;  // 60 in a leap second
    int nanosecond = 0;

    friend constexpr auto operator<=>(const CivilTime&, const CivilTime&) = default;
};

// An instant in UTC, to the nanosecond, in the years -262143 to 262142. A leap second is kept as read and
// sorts after second 59; arithmetic takes it for the first second of the next minute.
class Timestamp {
public:
    // 1970-01-01T00:00:00Z.
    constexpr Timestamp() = default;

    [[nodiscard]] static Timestamp now();
    [[nodiscard]] static constexpr Timestamp min() { return {kMinSeconds, 0}; }
    [[nodiscard]] static constexpr Timestamp max() { return {kMaxSeconds, kNanosPerSecond - 1}; }

    [[nodiscard]] static constexpr Timestamp from_unix_nanos(std::int64_t nanos) {
        return normalized(0, nanos);
    }
    [[nodiscard]] static constexpr Timestamp from_unix_seconds(std::int64_t seconds) {
        return seconds < kMinSeconds ? min() : seconds > kMaxSeconds ? max() : Timestamp(seconds, 0);
    }
    // None when there is no such date or time, or the instant is out of range.
    [[nodiscard]] static std::optional<Timestamp> from_civil(const CivilTime& time,
                                                             int utc_offset_seconds = 0);

    // Rounded down.
    [[nodiscard]] constexpr std::int64_t unix_seconds() const { return seconds_; }
    // None outside 1677-09-21T00:12:43.145224192Z to 2262-04-11T23:47:16.854775807Z.
    [[nodiscard]] constexpr std::optional<std::int64_t> unix_nanos() const {
        return nanos_since(Timestamp());
    }
    [[nodiscard]] CivilTime to_civil(int utc_offset_seconds = 0) const;

    // None when the span does not fit.
    [[nodiscard]] constexpr std::optional<std::int64_t> nanos_since(Timestamp earlier) const {
        std::int64_t seconds = seconds_ - earlier.seconds_;
        std::int64_t nanos = nanos_ - earlier.nanos_;
        constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / kNanosPerSecond;
        if (seconds > -limit + 2 && seconds < limit - 2) return seconds * kNanosPerSecond + nanos;
        // Near the ends only the sum may fit, so a few seconds are moved over to the smaller term.
        const std::int64_t moved = seconds > 0 ? 4 : -4;
        seconds -= moved;
        nanos += moved * kNanosPerSecond;
        if (seconds > limit || seconds < -limit) return std::nullopt;
        return checked_add(seconds * kNanosPerSecond, nanos);
    }

    friend constexpr auto operator<=>(Timestamp, Timestamp) = default;
    friend constexpr Timestamp operator+(Timestamp time, Duration span) {
        if (span == Duration()) return time;
        return normalized(time.seconds_ + span.whole_seconds(), time.nanos_ + span.nanos() % kNanosPerSecond);
    }
    friend constexpr Timestamp operator-(Timestamp time, Duration span) {
        if (span == Duration()) return time;
        return normalized(time.seconds_ - span.whole_seconds(), time.nanos_ - span.nanos() % kNanosPerSecond);
    }
    friend constexpr Duration operator-(Timestamp later, Timestamp earlier) {
        if (const auto nanos = later.nanos_since(earlier)) return Duration::from_nanos(*nanos);
        return later > earlier ? Duration::max() : Duration::min();
    }
    constexpr Timestamp& operator+=(Duration span) { return *this = *this + span; }
    constexpr Timestamp& operator-=(Duration span) { return *this = *this - span; }

private:
    static constexpr std::int64_t kMinSeconds = -8'334'601'228'800;
    static constexpr std::int64_t kMaxSeconds = 8'210'266'876'799;

    constexpr Timestamp(std::int64_t seconds, std::int64_t nanos) : seconds_(seconds), nanos_(nanos) {}

    static constexpr Timestamp normalized(std::int64_t seconds, std::int64_t nanos) {
        seconds += nanos / kNanosPerSecond;
        nanos %= kNanosPerSecond;
        if (nanos < 0) {
            --seconds;
            nanos += kNanosPerSecond;
        }
        return seconds < kMinSeconds ? min() : seconds > kMaxSeconds ? max() : Timestamp(seconds, nanos);
    }

    std::int64_t seconds_ = 0;
    std::int64_t nanos_ = 0;  // a whole second more in a leap second
};

// Reads timestamps inside JSON records: RFC 3339, and also short fields, signed years, white space around the
// fields, "UTC", and offsets without a colon. The error is a phrase such as "premature end of input".
[[nodiscard]] Result<Timestamp> parse_timestamp_lenient(std::string_view text);

// Reads RFC 3339 only, with "T", "t" or a space in the middle.
[[nodiscard]] Result<Timestamp> parse_timestamp_strict(std::string_view text);

// Reads a date, 2024-01-05, as its midnight in UTC. Each number may have white space before it, the year a
// sign and more digits, the month and the day a single digit. The errors are those of the lenient reader.
[[nodiscard]] Result<Timestamp> parse_date(std::string_view text);

// 2024-01-01T00:00:05.120Z. The fraction has 0, 3, 6 or 9 digits; a year outside 0 to 9999 has a sign.
[[nodiscard]] std::string format_timestamp_json(Timestamp time);

// The same, ending in "+00:00".
[[nodiscard]] std::string format_timestamp_rfc3339(Timestamp time);

// The same up to the end of the fraction, with `separator` for the "T".
void append_civil_time(std::string& out, const CivilTime& time, char separator = 'T');

// Expands %Y %m %d %H %M %S, and %z as the offset in the form +0100.
[[nodiscard]] std::string format_civil_time(std::string_view pattern, const CivilTime& time,
                                            int utc_offset_seconds = 0);

}  // namespace hl

// For messages: "2024-01-01 00:00:05.120 UTC".
template <>
struct fmt::formatter<hl::Timestamp> : fmt::formatter<fmt::string_view> {
    fmt::format_context::iterator format(hl::Timestamp time, fmt::format_context& context) const;
};
