/*
 * Keeps the members of an object in a vector sorted by key, and reads typed values out of the JSON
 * variant. The constructor sets up the order and drops repeated keys; lookup and insertion then
 * share one binary search that depends on it. A lookup that finds nothing gives null, and an
 * accessor asked for the wrong kind gives none.
 */
#include "hl-base/json.h"

#include <algorithm>
#include <limits>

namespace hl::json {
namespace {

// Gives the first member whose key is not less than `key`, which is also where a new one belongs:
// "b" among "a" and "c" lands on "c".
auto lower_bound(auto& members, std::string_view key) {
    return std::partition_point(members.begin(), members.end(),
                                [key](const Member& member) { return member.key < key; });
}

auto* find_value(auto& members, std::string_view key) {
    const auto at = lower_bound(members, key);
    return at != members.end() && at->key == key ? &at->value : nullptr;
}

}  // namespace

Object::Object(std::vector<Member> members) : members_(std::move(members)) {
    // A neighbour that is greater or equal betrays both disorder and a repeated key, so input
    // already in strict order is kept as it is.
    if (std::ranges::adjacent_find(members_, std::greater_equal(), &Member::key) == members_.end()) return;
    // Reversed, so that the first of each run of equal keys, which `unique` keeps, is the one given last.
    std::ranges::reverse(members_);
    // Stability matters: a:1, b:2, a:3 reversed and sorted is a:3, a:1, b:2, and a:3 survives.
    std::ranges::stable_sort(members_, {}, &Member::key);
    members_.erase(std::ranges::unique(members_, {}, &Member::key).begin(), members_.end());
}

Object::Object(std::initializer_list<Member> members) : Object(std::vector(members)) {}

const Value* Object::find(std::string_view key) const {
    return find_value(members_, key);
}

Value* Object::find(std::string_view key) {
    return find_value(members_, key);
}

void Object::set(std::string_view key, Value value) {
    const auto at = lower_bound(members_, key);
    if (at != members_.end() && at->key == key) {
        at->value = std::move(value);
    } else {
        members_.insert(at, {std::string(key), std::move(value)});
    }
}

bool Object::erase(std::string_view key) {
    return std::erase_if(members_, [key](const Member& member) { return member.key == key; }) > 0;
}

bool Object::operator==(const Object& other) const {
    // Both sides are sorted, so the order in which members were given makes no difference.
    return members_ == other.members_;
}

std::optional<bool> Value::as_bool() const {
    if (const auto* flag = std::get_if<bool>(&storage_)) return *flag;
    return std::nullopt;
}

std::optional<std::int64_t> Value::as_int64() const {
    if (const auto* number = std::get_if<std::int64_t>(&storage_)) return *number;
    const auto* number = std::get_if<std::uint64_t>(&storage_);
    // An integer that is not negative is stored unsigned, so 9223372036854775807 fits here and the
    // next one up gives none.
    if (number != nullptr && std::in_range<std::int64_t>(*number)) return static_cast<std::int64_t>(*number);
    return std::nullopt;
}

std::optional<double> Value::as_number() const {
    if (const auto* number = std::get_if<double>(&storage_)) return *number;
    if (const auto* number = std::get_if<std::uint64_t>(&storage_)) return static_cast<double>(*number);
    if (const auto* number = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*number);
    return std::nullopt;
}

const Value* Value::find(std::string_view key) const {
    const Object* object = as_object();
    return object != nullptr ? object->find(key) : nullptr;
}

bool Value::operator==(const Value& other) const {
    return storage_ == other.storage_;
}

}  // namespace hl::json
