/*
 * Copies event data with one key changed, and keeps a hash table from JSON texts to the objects
 * parsed from them. A look-up that misses parses the text and then stores it. The slots hold
 * offsets into one string of all the texts, so that string may only grow until the whole pool is
 * reset.
 */
#include "hl-models/event_data.h"

#include <algorithm>

namespace hl {
namespace {

constexpr std::size_t kFewestSlots = 16;
constexpr std::size_t kMostEntries = std::size_t{1} << 18;
// Also keeps the offsets and lengths well within their 32 bits.
constexpr std::size_t kMostTextBytes = std::size_t{64} << 20;

std::size_t hash_of(std::string_view text) {
    return std::hash<std::string_view>()(text);
}

}  // namespace

const json::Object& EventData::empty_object() {
    static const json::Object empty;
    return empty;
}

EventData EventData::with(std::string_view key, json::Value value) const {
    const json::Object& old = **this;
    const json::Member* const at = std::ranges::lower_bound(old, key, std::less<>(), &json::Member::key);
    std::vector<json::Member> members;
    members.reserve(old.size() + 1);
    members.insert(members.end(), old.begin(), at);
    members.push_back({std::string(key), std::move(value)});
    // An old value under the key is skipped: setting "b" in {a, b, c} copies a, adds the new b and
    // goes on at c. The members stay sorted, as the search above needs.
    members.insert(members.end(), at != old.end() && at->key == key ? at + 1 : at, old.end());
    return json::Object(std::move(members));
}

Result<EventData, json::Error> EventDataPool::parse(std::string_view text) {
    if (const EventData* known = find(text)) return *known;
    HL_TRY_ASSIGN(EventData data, json::from_text<json::Object>(text));
    remember(text, data);
    return data;
}

bool EventDataPool::read(json::Reader& in, EventData& data) {
    const auto start = in.mark();
    const auto text = in.skip_text();
    // Texts match byte for byte: {"a":1} and {"a": 1} are parsed and kept separately.
    if (const EventData* known = text ? find(*text) : nullptr) {
        data = *known;
        return true;
    }
    in.rewind(start);
    json::Object object;
    if (!record::read(in, object)) return false;
    data = std::move(object);
    if (text) remember(*text, data);
    return true;
}

const EventData* EventDataPool::find(std::string_view text) const {
    if (slots_.empty()) return nullptr;
    const std::size_t hash = hash_of(text);
    const std::size_t mask = slots_.size() - 1;
    // The walk ends at a free slot, and there is one, since the table is at most half full.
    for (std::size_t i = hash & mask; slots_[i].length != 0; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.hash == hash && std::string_view(texts_).substr(slot.offset, slot.length) == text)
            return &slot.data;
    }
    return nullptr;
}

void EventDataPool::remember(std::string_view text, const EventData& data) {
    if (text.size() > kMostTextBytes) return;
    // Data already handed out outlives the reset through its shared pointer, but neither argument
    // may point into this pool.
    if (used_ == kMostEntries || texts_.size() + text.size() > kMostTextBytes) *this = EventDataPool();
    // The size stays a power of two, as the masks need: 0, 16, then 32 when the ninth text comes.
    if (2 * used_ >= slots_.size()) {
        auto old = std::exchange(slots_, std::vector<Slot>(std::max(kFewestSlots, 2 * slots_.size())));
        for (Slot& slot : old) {
            if (slot.length != 0) place(std::move(slot));
        }
    }
    // The offset is the size before the text is appended, so the slot has to be placed first.
    place({hash_of(text), static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(text.size()),
           data});
    texts_ += text;
    ++used_;
}

void EventDataPool::place(Slot slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots_[i].length != 0) i = (i + 1) & mask;
    slots_[i] = std::move(slot);
}

}  // namespace hl
