/*
 * Holds the built-in functions that work mainly on lists and hands them out as a table of names
 * and handlers. A handler finds its evaluated arguments in the `Call`, checks what it relies on,
 * and may move a list out of them instead of copying it. `DurationTotal` does the adding for
 * `sum_durations` in whole numbers, so that rounding enters when the sum is turned into seconds.
 */
#include "hl-query/functions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "hl-query/params.h"

namespace hl::query {
namespace {

// A sum of durations. It reaches ±(2^63 - 1) milliseconds, a million times as far as one `Duration`.
class DurationTotal {
public:
    // False when the sum has left the range.
    [[nodiscard]] bool add(Duration duration) {
        // Both parts are below a millisecond, so their sum stays below two and carries at most one
        // into `millis_`. It is updated before the overflow check, so a total that has returned
        // false must not be used further.
        nanos_ += duration.nanos() % kNanosPerMilli;
        const auto millis = checked_add(millis_, duration.nanos() / kNanosPerMilli + nanos_ / kNanosPerMilli);
        nanos_ %= kNanosPerMilli;
        if (!millis) return false;
        millis_ = *millis;
        // Gives both parts the same sign again. With 1 ms held, adding -0.3 ms leaves 1 and
        // -300,000, which become 0 and 700,000.
        if (millis_ != 0 && nanos_ != 0 && (millis_ < 0) != (nanos_ < 0)) {
            const std::int64_t borrowed = millis_ < 0 ? -1 : 1;
            millis_ -= borrowed;
            nanos_ += borrowed * kNanosPerMilli;
        }
        // At exactly `kMax` milliseconds, either way, no nanosecond may be left over. The lowest
        // 64-bit value is refused too, so `std::abs` in `seconds` cannot overflow.
        return (millis_ > -kMax && millis_ < kMax) || (nanos_ == 0 && millis_ >= -kMax);
    }

    // Only to the millisecond when the sum is beyond a `Duration`.
    [[nodiscard]] double seconds() const {
        // Keeps the multiplication in range. At the very edge adding the nanoseconds can still
        // overflow, and then the value to the millisecond is used.
        if (std::abs(millis_) <= kMax / kNanosPerMilli) {
            if (const auto nanos = checked_add(millis_ * kNanosPerMilli, nanos_)) {
                return duration_as_seconds(Duration::from_nanos(*nanos));
            }
        }
        return static_cast<double>(millis_) / 1e3;
    }

private:
    static constexpr std::int64_t kNanosPerMilli = 1'000'000;
    static constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

    std::int64_t millis_ = 0;
    std::int64_t nanos_ = 0;  // less than a millisecond, and never of the other sign
};

QueryResult<QueryValue> print(Call& call) {
    // Asked first, so that the debug texts are not built when nobody logs them.
    if (kFunctionLog.enabled(log::Level::Info)) {
        for (const QueryValue& argument : call.arguments) {
            kFunctionLog.info("{}", query_value_debug(argument));
        }
    }
    return QueryValue();
}

QueryResult<QueryValue> sum_durations(Call& call) {
    HL_TRY(expect_arguments(call, 1));
    HL_TRY_ASSIGN(const List* list, param_to_list(call.arguments[0]));
    DurationTotal total;
    for (const Event& event : list->events()) {
        if (!total.add(event.duration)) return invalid_parameters("sum_durations overflowed");
    }
    // Faults are reported in the order of the list, so an overflow comes before an item that is no event.
    HL_TRY(param_to_event_view(call.arguments[0]));
    return QueryValue(total.seconds());
}

QueryResult<QueryValue> limit_events(Call& call) {
    HL_TRY(expect_arguments(call, 2));
    HL_TRY_ASSIGN(const auto events, param_to_event_view(call.arguments[0]));
    HL_TRY_ASSIGN(const double count, param_to_number(call.arguments[1]));
    // A count that covers the whole list gives it back without copying. The others are cut to a
    // whole number, so 2.9 keeps 2 events, while a negative count or one that is not a number
    // keeps none. The cast thus sees only values between 0 and the size.
    if (count >= static_cast<double>(events.size())) return std::move(call.arguments[0]);
    const auto kept = events.first(count > 0 ? static_cast<std::size_t>(count) : 0);
    return QueryValue(std::vector(kept.begin(), kept.end()));
}

bool list_contains(const List& list, const QueryValue& item) {
    const Event* event = item.as_event();
    // An event may also stand among the other items, so a miss here does not settle it. An item
    // that is no event needs to be looked for among those alone.
    if (event != nullptr && std::ranges::find(list.events(), *event) != list.events().end()) return true;
    return std::ranges::any_of(list.others(),
                               [&](const QueryValue& other) { return query_value_same(other, item); });
}

QueryResult<QueryValue> contains(Call& call) {
    HL_TRY(expect_arguments(call, 2));
    const QueryValue& container = call.arguments[0];
    const QueryValue& item = call.arguments[1];
    if (const List* list = container.as_list()) return QueryValue(list_contains(*list, item));
    if (container.as_dict() == nullptr) {
        return invalid_parameters("function contains got first argument {}, expected type List or Dict",
                                  query_value_debug(container));
    }
    if (item.as_string() == nullptr) {
        return invalid_parameters("function contains got second argument {}, expected type String",
                                  query_value_debug(item));
    }
    // In a dict it is the keys that are searched, not the values, which is why the item must be a
    // string.
    return QueryValue(container.as_dict()->contains(*item.as_string()));
}

QueryResult<QueryValue> concat(Call& call) {
    List joined;
    for (QueryValue& argument : call.arguments) {
        HL_TRY(param_to_event_view(argument));
        // As long as nothing has been gathered, the next list is taken over whole, and its items
        // are not copied one by one. Without arguments the result is an empty list.
        if (joined.size() == 0) {
            joined = std::move(argument).take_list();
        } else {
            // Checked before the items are appended, so a list that would be too large is not
            // built first.
            HL_TRY(check_joined_extent(joined.extent(), argument.extent()));
            joined.append(*argument.as_list());
        }
    }
    return QueryValue(std::move(joined));
}

constexpr auto kFunctions = std::to_array<Function>({
    {"print", print},
    {"sum_durations", sum_durations},
    {"limit_events", limit_events},
    {"contains", contains},
    {"concat", concat},
});

}  // namespace

std::span<const Function> list_functions() {
    return kFunctions;
}

}  // namespace hl::query
