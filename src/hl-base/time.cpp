/*
 * Converts between instants, calendar readings and text. A Timestamp holds seconds since 1970 and
 * nanoseconds; to_civil and from_civil turn it into calendar fields and back, shifting by the UTC
 * offset, and the formatters write those fields. Whole 400-year eras are split off before
 * std::chrono's calendar is asked and added again afterwards. Second 60 travels as second 59 with
 * a billion extra nanoseconds.
 */
#include "hl-base/time.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace hl {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

// The calendar repeats every 400 years, which extends std::chrono's years (±32767) to ours.
constexpr int kYearsPerEra = 400;
// 400 × 365 days and 97 leap days.
constexpr std::int64_t kDaysPerEra = 146'097;

void append_padded(std::string& out, int number, std::size_t width) {
    const fmt::format_int digits(number);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out.append(digits.data(), digits.size());
}

void append_year(std::string& out, int year) {
    if (year < 0 || year > 9999) out += year < 0 ? '-' : '+';
    append_padded(out, std::abs(year), 4);
}

void append_fraction(std::string& out, int nanosecond) {
    // Needed before the loop, which would never end on zero.
    if (nanosecond == 0) return;
    std::size_t width = 9;
    // Drops groups of three zeros: 120'000'000 becomes 120 at width 3, while 1'500 keeps all nine
    // digits, 000001500.
    for (; nanosecond % 1000 == 0; width -= 3) nanosecond /= 1000;
    out += '.';
    append_padded(out, nanosecond, width);
}

std::string format_utc(Timestamp time, char separator, std::string_view zone) {
    std::string out;
    append_civil_time(out, time.to_civil(), separator);
    return out += zone;
}

}  // namespace

std::optional<Duration> duration_from_seconds(double seconds) {
    constexpr double kLimit = 0x1p63;
    const double nanos = std::round(seconds * 1e9);
    // NaN compares false with the limit, so it needs its own test before the cast.
    if (std::isnan(nanos) || std::abs(nanos) > kLimit) return std::nullopt;
    // 2^63 is one more than an int64 holds, but it is also the double that Duration::max() rounds
    // to, so it is taken for that; -2^63 fits.
    return nanos == kLimit ? Duration::max() : Duration::from_nanos(static_cast<std::int64_t>(nanos));
}

Timestamp Timestamp::now() {
    return Timestamp() + std::chrono::system_clock::now().time_since_epoch();
}

std::optional<Timestamp> Timestamp::from_civil(const CivilTime& time, int utc_offset_seconds) {
    const auto within = [](std::int64_t value, std::int64_t low, std::int64_t high) {
        return value >= low && value <= high;
    };
    if (!within(time.month, 1, 12) || !within(time.day, 1, 31) || !within(time.hour, 0, 23) ||
        !within(time.minute, 0, 59) || !within(time.second, 0, 60) ||
        !within(time.nanosecond, 0, kNanosPerSecond - 1)) {
        return std::nullopt;
    }
    // The remainder has the same leap years: 2100 is looked up as year 100, 2000 as year 0. The
    // quotient below rounds toward zero and the remainder has the year's sign, so the two also add
    // up for negative years.
    const auto date = std::chrono::year(time.year % kYearsPerEra) / time.month / time.day;
    if (!date.ok()) return std::nullopt;

    const std::int64_t days =
        std::chrono::sys_days(date).time_since_epoch().count() + time.year / kYearsPerEra * kDaysPerEra;
    const int leap = time.second == 60 ? 1 : 0;
    // Even the largest int year gives under 10^12 days, so this fits 64 bits and the range can be
    // checked afterwards.
    const std::int64_t local =
        days * kSecondsPerDay + (time.hour * 3600 + time.minute * 60 + time.second - leap);
    const std::int64_t seconds = local - utc_offset_seconds;
    if (!within(local, kMinSeconds, kMaxSeconds) || !within(seconds, kMinSeconds, kMaxSeconds))
        return std::nullopt;
    // 23:59:60.5 is stored as second 59 with 1'500'000'000 nanoseconds, which sorts before the
    // next minute.
    return Timestamp(seconds, time.nanosecond + leap * kNanosPerSecond);
}

CivilTime Timestamp::to_civil(int utc_offset_seconds) const {
    const std::chrono::seconds local(seconds_ + utc_offset_seconds);
    // Rounded down, not toward zero, so that the time of day is not negative: one second before
    // 1970 is day -1, second 86'399.
    const auto days = std::chrono::floor<std::chrono::days>(local);
    const std::chrono::year_month_day date{std::chrono::sys_days(days % kDaysPerEra)};
    const auto second_of_day = static_cast<int>((local - days).count());
    return {
        .year = static_cast<int>(date.year()) + static_cast<int>(days.count() / kDaysPerEra) * kYearsPerEra,
        .month = static_cast<int>(static_cast<unsigned>(date.month())),
        .day = static_cast<int>(static_cast<unsigned>(date.day())),
        .hour = second_of_day / 3600,
        .minute = second_of_day / 60 % 60,
        .second = second_of_day % 60 + static_cast<int>(nanos_ / kNanosPerSecond),
        .nanosecond = static_cast<int>(nanos_ % kNanosPerSecond),
    };
}

void append_civil_time(std::string& out, const CivilTime& time, char separator) {
    const auto field = [&](char before, int number) {
        out += before;
        out += static_cast<char>('0' + number / 10);
        out += static_cast<char>('0' + number % 10);
    };
    append_year(out, time.year);
    field('-', time.month);
    field('-', time.day);
    field(separator, time.hour);
    field(':', time.minute);
    field(':', time.second);
    append_fraction(out, time.nanosecond);
}

std::string format_timestamp_json(Timestamp time) {
    return format_utc(time, 'T', "Z");
}

std::string format_timestamp_rfc3339(Timestamp time) {
    return format_utc(time, 'T', "+00:00");
}

std::string format_civil_time(std::string_view pattern, const CivilTime& time, int utc_offset_seconds) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        switch (pattern[++i]) {
            case 'Y': append_year(out, time.year); break;
            case 'm': append_padded(out, time.month, 2); break;
            case 'd': append_padded(out, time.day, 2); break;
            case 'H': append_padded(out, time.hour, 2); break;
            case 'M': append_padded(out, time.minute, 2); break;
            case 'S': append_padded(out, time.second, 2); break;
            case 'z':
                // The sign is written apart from the hours, so -1800 gives -0030 and not +0030.
                out += utc_offset_seconds < 0 ? '-' : '+';
                append_padded(out, std::abs(utc_offset_seconds) / 3600, 2);
                append_padded(out, std::abs(utc_offset_seconds) / 60 % 60, 2);
                break;
            // An unknown letter stands without its percent sign, so %% gives %.
            default: out += pattern[i];
        }
    }
    return out;
}

}  // namespace hl

fmt::format_context::iterator fmt::formatter<hl::Timestamp>::format(hl::Timestamp time,
                                                                    fmt::format_context& context) const {
    // The finished text goes through the string formatter, so width and alignment apply to it as a
    // whole.
    return fmt::formatter<fmt::string_view>::format(hl::format_utc(time, ' ', " UTC"), context);
}
