#pragma once

#include "hl-http/listener.h"
#include "hl-http/wire.h"

namespace hl::http {

// Answers the requests of one client, until either side has had enough.
void converse(Wire& wire, const Handler& handler);

}  // namespace hl::http
