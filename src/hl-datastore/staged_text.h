// A text that may outgrow memory.
#pragma once

#include <string>
#include <variant>

#include "hl-platform/file.h"

namespace hl::datastore {

// The whole text while it stayed small; else the temporary file that holds it, positioned at its start.
using StagedText = std::variant<std::string, platform::File>;

}  // namespace hl::datastore
