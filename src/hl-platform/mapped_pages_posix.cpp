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
    // The advice takes whole pages, from the start of the one that holds `address`.
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(address) & (page_size - 1);
    char* const first_page = static_cast<char*>(address) - offset;
    // It faults each page in as a write would, without the write, and tells what that write would have met.
    int result = 0;
    do {
        result = ::madvise(first_page, length + offset, MADV_POPULATE_WRITE);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return PageRoom::Made;
    return errno == EFAULT ? PageRoom::None : PageRoom::Unknown;
}

}  // namespace hl::platform
