#pragma once

#include "hl-query/syntax.h"

namespace hl::query {

// Sets `Expr::Var::last_use`. With it `events = flood(events);` hands the list over instead of sharing it,
// and the transform works in place and not on a copy.
void mark_last_uses(Program& program);

}  // namespace hl::query
