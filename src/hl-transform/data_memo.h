#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "hl-models/event.h"

namespace hl::transform {

// Remembers what `derive(data)` gave for each shared data object, so that a transform works once for every
// distinct thing that a watcher saw and not once for every event.
template <class Derive>
class DataMemo {
public:
    using Value = std::invoke_result_t<Derive&, const EventData&>;

    explicit DataMemo(Derive derive) : derive_(std::move(derive)) {}

    // The reference is good until the next call.
    const Value& operator()(const EventData& data) {
        if (used_ * 2 >= slots_.size()) grow();
        Slot& slot = slot_for(data);
        if (!slot.value) {
            slot = {data, derive_(data)};
            ++used_;
        }
        return *slot.value;
    }

    // How many distinct data objects it holds.
    [[nodiscard]] std::size_t size() const { return used_; }

    // Forgets them all, and lets go of them.
    void clear() {
        slots_ = std::vector<Slot>(kFewestSlots);
        used_ = 0;
    }

private:
    static constexpr std::size_t kFewestSlots = 16;

    struct Slot {
        EventData data;  // held, or its address could come to identify other data
        std::optional<Value> value;
    };

    Slot& slot_for(const EventData& data) {
        constexpr std::uint64_t kGoldenRatio = 0x9E37'79B9'7F4A'7C15;
        const std::uint64_t hash = reinterpret_cast<std::uintptr_t>(data.identity()) * kGoldenRatio;
        const std::size_t mask = slots_.size() - 1;
        std::size_t index = hash >> std::countl_zero(std::uint64_t{mask});
        while (slots_[index].value && slots_[index].data.identity() != data.identity()) {
            index = (index + 1) & mask;
        }
        return slots_[index];
    }

    void grow() {
        for (Slot& slot : std::exchange(slots_, std::vector<Slot>(slots_.size() * 2))) {
            if (slot.value) slot_for(slot.data) = std::move(slot);
        }
    }

    Derive derive_;
    // Open addressing; the size is a power of two.
    std::vector<Slot> slots_ = std::vector<Slot>(kFewestSlots);
    std::size_t used_ = 0;
};

// Gives each event the data `rewrite(data)`. Events that shared their data before share it afterwards.
template <class Rewrite>
void rewrite_data(std::vector<Event>& events, Rewrite rewrite) {
    DataMemo rewritten(std::move(rewrite));
    for (Event& event : events) event.data = rewritten(event.data);
}

}  // namespace hl::transform
