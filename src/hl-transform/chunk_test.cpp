/*
 * Checks which events a run is joined across and what ends it.
 */
#include "hl-transform/chunk.h"

#include "hl-transform/notation_test.h"

namespace hl::transform {
namespace {

using test::events_from;
using test::notation;

TEST(Chunk, JoinsRunsAcrossGapsAndEventsWithoutTheKey) {
    const auto events = events_from("#1 0..1 x | 1..2 | 10..12 x | 12..13 y | 13..14 x");
    // The joined lengths 1 and 2 give 0..3; the gap before 10 adds nothing.
    EXPECT_EQ(notation(chunk_events_by_key(events, "v")), "#1 0..3 x | 12..13 y | 13..14 x");
}

}  // namespace
}  // namespace hl::transform
