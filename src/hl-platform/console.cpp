#include "hl-platform/console.h"

namespace hl::platform {

void write_line(Stream stream, std::string line) {
    line += '\n';
    static_cast<void>(write_stream(stream, line));
}

}  // namespace hl::platform
