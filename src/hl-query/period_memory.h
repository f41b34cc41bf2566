// What the runs of one program for the periods of one request keep for each other.
#pragma once

#include <vector>

#include "hl-models/event_data.h"
#include "hl-transform/classify.h"

namespace hl::query {

// Periods of one request mostly see the same few things that a watcher saw, so each data text is parsed and
// categorised once for all of them and not once for each. For one thread at a time.
class PeriodMemory {
public:
    // For every read of the datastore.
    [[nodiscard]] EventDataPool& data_pool() { return data_pool_; }

    // Categorises as `transform::categorize` does, remembering what it did for each list that is
    // categorised by equal rules later.
    [[nodiscard]] std::vector<Event> categorize(std::vector<Event> events,
                                                std::vector<transform::CategoryRule> rules);

private:
    EventDataPool data_pool_;
    std::vector<transform::Categorizer> categorizers_;  // the most recently used last
};

}  // namespace hl::query
