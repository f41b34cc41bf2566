#pragma once

#include <optional>

#include "hl-sync/engine/access_method.h"
#include "hl-sync/report/report.h"

namespace hl::sync {

// Brings the destination up to date with the source, and never cuts an event. There is no cursor: let n be
// the start of the destination's newest event, r its end, and w the earlier of n and a week before r. What
// begins after n goes whole, whatever its length. An instant from w up to n, and an earlier one where an
// event on either side ends at w or later, is made to hold on the destination what it holds on the source,
// but one that only the destination holds keeps what it holds. So one that only the source holds goes whole,
// and also where the destination's rules dropped its events before. Any other instant that only the source
// holds stays behind. An empty destination takes all. With `start`, every pass takes the source to hold only
// what begins from there on, and whole each instant before it where an event reaches past it. Each event is
// written as one of its own. Whatever stops a copy, the next one completes it. The report counts an event
// written where the destination deleted none at its instant as new, one written in place of a deleted one as
// replacing it, and a deleted one that none took the place of as removed.
//
// What the destination holds of the source is judged beside its privacy rules. At an instant, an event of the
// source is paired with a held event of its own that equals it as it was given or as the rules would store it
// now. Held events go first to those that the rules would store as them, so that where a rule makes of one
// event what another is as given, the held one counts as what the rules make. The pairing then takes in as
// many of those that the rules keep as it can, moving those paired before where that makes room, and then as
// many of those that they drop; the rest of those that they keep are written, and the held events left over
// are deleted. Where the destination cannot tell its rules, only the form as given is known, and nothing that
// is left over is deleted where a left-over event of the source lasts as long, since rules change no
// duration. Those events of the source are then written only where they outnumber such held events, and then
// all of them, so that none is lost, though one may be stored twice until the rules can be known again.
[[nodiscard]] Result<BucketReport> sync_bucket(BucketRef source, BucketRef destination,
                                               std::optional<Timestamp> start);

}  // namespace hl::sync
