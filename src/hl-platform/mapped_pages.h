// Pages of a file that is mapped into memory, as SQLite maps the index of its write-ahead log.
#pragma once

#include <cstddef>

namespace hl::platform {

enum class PageRoom {
    Made,     // each page has its place on the disk
    None,     // the disk has no room for one, or cannot give it: a write there would end the process
    Unknown,  // the system cannot tell, as for a mapping that may only be read, or memory that is no file's
};

// Gives each page of the range its place on the disk before anything writes into it, and changes nothing that
// it holds, so others may go on writing it meanwhile. A file that was grown by a byte in each page keeps
// holes where its file system has blocks smaller than a page, and the first write into a hole that a full
// disk cannot fill raises a signal instead of an error. Windows gives a file its room whenever it grows it.
[[nodiscard]] PageRoom make_room_for_pages(void* address, std::size_t length);

}  // namespace hl::platform
