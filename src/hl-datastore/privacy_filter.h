// The user's rules that keep event contents out of the database.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-datastore/privacy_pattern.h"
#include "hl-datastore/sqlite.h"
#include "hl-models/event.h"

namespace hl::datastore {

inline constexpr std::string_view kPrivacyFiltersKey = "settings.privacy_filters";

enum class PrivacyFilterAction { Drop, Redact };

struct PrivacyFilterRule {
    bool enabled;
    std::string bucket_prefix;
    std::vector<std::string> field;  // the keys that lead to a text in the event's data; at least one
    PrivacyPattern pattern;
    PrivacyFilterAction action;
    std::string replacement;  // for the field's whole text
};

// In their order: each sees what those before it have left.
using PrivacyRules = std::vector<PrivacyFilterRule>;

// One faulty rule, even a disabled one, fails the list.
[[nodiscard]] Result<PrivacyRules> parse_privacy_filter_rules(std::string_view text);

// Replaces the rules by the stored setting. If that is faulty, or cannot be read, they stay, a warning is
// logged, and its text is given.
[[nodiscard]] std::optional<std::string> load_privacy_filters(PrivacyRules& rules,
                                                              sqlite::Connection& connection);

// None when a rule drops the event.
[[nodiscard]] std::optional<Event> apply_privacy_filters_to_event(const PrivacyRules& rules,
                                                                  std::string_view bucket_id,
                                                                  const Event& event);

// The same for each event. Those that share their data are judged once, and share what is left of it.
[[nodiscard]] std::vector<std::optional<Event>> preview_privacy_filters(const PrivacyRules& rules,
                                                                        std::string_view bucket_id,
                                                                        std::span<const Event> events);

// The same in place, without the dropped events.
void apply_privacy_filters(const PrivacyRules& rules, std::string_view bucket_id, std::vector<Event>& events);

}  // namespace hl::datastore
