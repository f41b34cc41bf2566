/*
 * Keeps or drops events by what their data holds under one key, compared with a list of values or
 * searched by a regex. The test runs through a memo that lives for one call, so data shared by
 * many events is tested once, and the survivors keep their order.
 */
#include "hl-transform/filter_keyvals.h"

#include <algorithm>

#include "hl-base/log.h"
#include "hl-transform/data_memo.h"

namespace hl::transform {
namespace {

constexpr log::Target kLog{"hl_transform::filter_keyvals"};

// The memo holds only views of `key` and `values`, so it must not outlive the caller's arguments.
auto listed_value_test(std::string_view key, std::span<const json::Value> values) {
    return DataMemo([key, values](const EventData& data) {
        const json::Value* value = data->find(key);
        return value != nullptr && std::ranges::find(values, *value) != values.end();
    });
}

}  // namespace

std::vector<Event> filter_keyvals(std::vector<Event> events, std::string_view key,
                                  std::span<const json::Value> values) {
    auto is_listed = listed_value_test(key, values);
    std::erase_if(events, [&](const Event& event) { return !is_listed(event.data); });
    return events;
}

std::vector<Event> exclude_keyvals(std::vector<Event> events, std::string_view key,
                                   std::span<const json::Value> values) {
    auto is_listed = listed_value_test(key, values);
    std::erase_if(events, [&](const Event& event) { return is_listed(event.data); });
    return events;
}

std::vector<Event> filter_keyvals_regex(std::vector<Event> events, std::string_view key, const Regex& regex) {
    // Remembers the whole result, error included, so a failed search is not run again for the same
    // data but is still logged for each event.
    DataMemo search([&](const EventData& data) -> Result<bool> {
        const json::Value* value = data->find(key);
        const std::string* text = value != nullptr ? value->as_string() : nullptr;
        return text != nullptr ? regex.is_match(*text) : false;
    });
    std::erase_if(events, [&](const Event& event) {
        const Result<bool>& found = search(event.data);
        if (!found) kLog.warn("Failed to run regex: {}", found.error());
        return !found.value_or(false);
    });
    return events;
}

}  // namespace hl::transform
