#include "hl-platform/display.h"

namespace hl::platform {

bool has_display() {
    return true;
}

}  // namespace hl::platform
