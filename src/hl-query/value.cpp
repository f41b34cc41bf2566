/*
 * Stores, measures and compares the values of the query language. Texts, events, lists and
 * dictionaries sit behind shared pointers, so copying a value copies a pointer, and only a sole
 * holder gives up its content by move. Extents are kept up to date while a value is built, by
 * `List::push_back` and by the dictionary constructor, so `extent()` never walks the tree.
 * `check_extent` and `check_joined_extent` compare such extents with the limit; the constructors
 * themselves refuse nothing.
 */
#include "hl-query/value.h"

#include <algorithm>
#include <utility>

namespace hl::query {
namespace {

constexpr std::size_t kBytesPerItem = 16;

template <class T, class Storage>
const T* pointee(const Storage& storage) {
    const auto* shared = std::get_if<std::shared_ptr<T>>(&storage);
    return shared != nullptr ? shared->get() : nullptr;
}

// The values of a run stay on its thread, so the count is exact.
template <class T>
T take(const std::shared_ptr<T>& shared) {
    // A const `shared_ptr` still gives a mutable object, so this really empties it. With a second
    // holder, the move would change that holder's value too.
    if (shared.use_count() == 1) return std::move(*shared);
    return *shared;
}

// Neighbours do not nest, so the depths do not add up: depth 2 with 5 items beside depth 3 with 7
// gives depth 3 with 12.
Extent side_by_side(Extent a, Extent b) {
    return {std::max(a.depth, b.depth), a.size + b.size};
}

bool same_entry(const Dict::value_type& a, const Dict::value_type& b) {
    return a.first == b.first && query_value_same(a.second, b.second);
}

}  // namespace

QueryResult<> check_extent(Extent extent) {
    if (extent.depth > kMaxExtent.depth) {
        return failure(FailureKind::InvalidType, "Cannot nest values more than {} levels deep!",
                       kMaxExtent.depth);
    }
    if (extent.size > kMaxExtent.size) {
        return failure(FailureKind::InvalidType, "Cannot build a value of more than {} items!",
                       kMaxExtent.size);
    }
    return {};
}

// Lists of 3 and 4 numbers have sizes 4 and 5, and the joined one has 8, not 9. Both extents must
// be those of lists, which count at least one each; two empty extents would wrap the size below
// zero.
QueryResult<> check_joined_extent(Extent left, Extent right) {
    Extent joined = side_by_side(left, right);
    --joined.size;
    return check_extent(joined);
}

// The division rounds down: a text of 15 bytes counts 1 and one of 40 bytes counts 3.
Extent text_extent(std::size_t bytes) {
    return {.size = 1 + bytes / kBytesPerItem};
}

struct QueryValue::MeasuredDict {
    Dict entries;
    Extent extent;
};

QueryValue::QueryValue(std::string text) : storage_(std::make_shared<std::string>(std::move(text))) {}
QueryValue::QueryValue(Event event) : storage_(std::make_shared<Event>(std::move(event))) {}
QueryValue::QueryValue(List list) : storage_(std::make_shared<List>(std::move(list))) {}
QueryValue::QueryValue(std::vector<Event> events) : QueryValue(List(std::move(events))) {}

// Measured once here, before the move, so that later reads are free. The 1 stands for the
// dictionary itself, and its own level is added after the loop, on top of the deepest value. With
// one short key and a number, this gives depth 1 and size 2. A key adds nothing below 16 bytes.
QueryValue::QueryValue(Dict dict) {
    Extent extent{.size = 1};
    for (const auto& [key, value] : dict) {
        extent = side_by_side(extent, value.extent());
        extent.size += key.size() / kBytesPerItem;
    }
    ++extent.depth;
    storage_ = std::make_shared<MeasuredDict>(MeasuredDict{std::move(dict), extent});
}

Extent QueryValue::extent() const {
    if (const List* list = as_list()) return list->extent();
    if (const auto* dict = pointee<MeasuredDict>(storage_)) return dict->extent;
    if (const std::string* text = as_string()) return text_extent(text->size());
    // Everything else, an event with all its data included, counts as one item without depth.
    return {.size = 1};
}

const std::string* QueryValue::as_string() const {
    return pointee<std::string>(storage_);
}

const Event* QueryValue::as_event() const {
    return pointee<Event>(storage_);
}

const List* QueryValue::as_list() const {
    return pointee<List>(storage_);
}

const Dict* QueryValue::as_dict() const {
    const auto* dict = pointee<MeasuredDict>(storage_);
    return dict != nullptr ? &dict->entries : nullptr;
}

const Function* QueryValue::as_function() const {
    return kind() == ValueKind::Function ? std::get<const Function*>(storage_) : nullptr;
}

// The exchange leaves this value as none and makes the temporary the only trace of its hold, so a
// value that nobody shares reaches `take` with a count of one. The kind must be checked
// beforehand: `std::get` throws on another.
std::string QueryValue::take_string() && {
    return take(std::get<std::shared_ptr<std::string>>(std::exchange(storage_, {})));
}

List QueryValue::take_list() && {
    return take(std::get<std::shared_ptr<List>>(std::exchange(storage_, {})));
}

List::List(std::vector<Event> events) : events_(std::move(events)) {
    // A filter leaves a few events in the room of a million, and a program may keep many such lists.
    if (events_.size() < events_.capacity() / 4) events_.shrink_to_fit();
}

// Once `others_` has an item, events go there too, or the order would be lost: event, number,
// event is stored as one event and two others. So `others_` never starts with an event, and a
// sequence of items has just one way to be split.
void List::push_back(QueryValue item) {
    if (others_.empty() && item.as_event() != nullptr) {
        events_.push_back(*item.as_event());
    } else {
        // Measured before the item is moved away.
        others_extent_ = side_by_side(others_extent_, item.extent());
        others_.push_back(std::move(item));
    }
}

void List::append(const List& tail) {
    if (others_.empty()) {
        events_.insert(events_.end(), tail.events_.begin(), tail.events_.end());
    } else {
        // Behind an item that is no event, the events of the tail must be wrapped one by one and
        // follow it in `others_`.
        for (const Event& event : tail.events_) push_back(QueryValue(event));
    }
    for (const QueryValue& item : tail.others_) push_back(item);
}

// Events add no depth, so three of them give depth 1 and size 4. An empty list has depth 1 and
// size 1.
Extent List::extent() const {
    return {others_extent_.depth + 1, 1 + events_.size() + others_extent_.size};
}

bool query_value_same(const QueryValue& a, const QueryValue& b) {
    // Also guards the dereferences below, as both sides are then known to be of the kind in the
    // case. NaN differs from itself here, as usual for doubles.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case ValueKind::None: return true;
        case ValueKind::Bool: return *a.as_bool() == *b.as_bool();
        case ValueKind::Number: return *a.as_number() == *b.as_number();
        case ValueKind::String: return *a.as_string() == *b.as_string();
        case ValueKind::Event: return event_eq(*a.as_event(), *b.as_event());
        case ValueKind::List:
            // Comparing part by part is enough, because equal lists are split at the same place.
            return std::ranges::equal(a.as_list()->events(), b.as_list()->events(), event_eq) &&
                   std::ranges::equal(a.as_list()->others(), b.as_list()->others(), query_value_same);
        // The map keeps its keys sorted, so equal dictionaries line up entry by entry whatever
        // order they were filled in.
        case ValueKind::Dict: return std::ranges::equal(*a.as_dict(), *b.as_dict(), same_entry);
        case ValueKind::Function: break;
    }
    // Reached only by functions, which are unequal even to themselves.
    return false;
}

// Only the outermost kinds can make this fail: comparing 1 with a text is an error, but comparing
// a list of 1 with a list of a text is false.
QueryResult<bool> query_value_eq(const QueryValue& left, const QueryValue& right) {
    if (left.kind() != right.kind() || left.kind() == ValueKind::Function) {
        return failure(FailureKind::InvalidType, "Cannot compare values of different types {} and {}",
                       query_value_debug(left), query_value_debug(right));
    }
    return query_value_same(left, right);
}

}  // namespace hl::query
