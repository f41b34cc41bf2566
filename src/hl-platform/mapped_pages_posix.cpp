#include "hl-platform/mapped_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

// Linux 5.14 has it; a kernel that does not answers EINVAL.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace hl::platform {

PageRoom make_room_for_pages(void* address, std::size_t length) {
    static const auto page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t first_page = start & ~(page_size - 1);
    // It faults each page in as a write would, without the write, and tells what that write would have met.
    int result = 0;
    do {
        result =
            ::madvise(reinterpret_cast<void*>(first_page), start + length - first_page, MADV_POPULATE_WRITE);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return PageRoom::Made;
    return errno == EFAULT ? PageRoom::None : PageRoom::Unknown;
}

}  // namespace hl::platform
