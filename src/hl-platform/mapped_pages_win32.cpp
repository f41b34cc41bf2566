#include "hl-platform/mapped_pages.h"

namespace hl::platform {

PageRoom make_room_for_pages(void*, std::size_t) {
    return PageRoom::Made;
}

}  // namespace hl::platform
