#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/json.h"
#include "hl-base/json_reader.h"

namespace hl {

// What an event observed: a JSON object that never changes, so that copies of an event share it across lists
// and threads. A year of events holds few distinct ones.
class EventData {
public:
    EventData() = default;
    EventData(json::Object object) : object_(std::make_shared<const json::Object>(std::move(object))) {}

    [[nodiscard]] const json::Object& operator*() const { return object_ ? *object_ : empty_object(); }
    [[nodiscard]] const json::Object* operator->() const { return &**this; }

    // A copy in which `key` has this value.
    [[nodiscard]] EventData with(std::string_view key, json::Value value) const;

    // The same for all that share one object, for as long as one of them lives: the key under which to
    // remember what was derived from the data.
    [[nodiscard]] const void* identity() const { return object_.get(); }

    bool operator==(const EventData& other) const { return object_ == other.object_ || **this == *other; }

private:
    static const json::Object& empty_object();

    std::shared_ptr<const json::Object> object_;
};

// Gives equal texts one shared `EventData`, parsing each once. It forgets everything when it has grown large.
class EventDataPool {
public:
    // From a whole JSON text.
    [[nodiscard]] Result<EventData, json::Error> parse(std::string_view text);

    // From the reader's next value.
    [[nodiscard]] bool read(json::Reader& in, EventData& data);

private:
    struct Slot {
        std::size_t hash = 0;
        std::uint32_t offset = 0;  // into `texts_`
        std::uint32_t length = 0;  // 0 in a free slot
        EventData data;
    };

    [[nodiscard]] const EventData* find(std::string_view text) const;
    void remember(std::string_view text, const EventData& data);
    void place(Slot slot);

    std::vector<Slot> slots_;  // open addressing: a million look-ups are the inner loop of every summary
    std::size_t used_ = 0;
    std::string texts_;
};

}  // namespace hl
