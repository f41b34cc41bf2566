#include "hl-datastore/orphaned_log.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "hl-platform/file.h"
#include "hl-platform/file_system.h"
#include "hl-platform/path.h"

namespace hl::datastore {
namespace {

// The header that opens every database file, and where in it SQLite keeps what tells its length.
constexpr std::size_t kHeaderSize = 100;
constexpr std::string_view kMagic{"SQLite format 3\0", 16};
constexpr std::size_t kPageSizeAt = 16;
constexpr std::size_t kChangeCounterAt = 24;
constexpr std::size_t kPageCountAt = 28;
constexpr std::size_t kValidForAt = 92;

enum class FileState { Whole, Missing, Empty, CutShort };

std::uint32_t big_endian(std::span<const char> bytes) {
    std::uint32_t value = 0;
    for (const char byte : bytes) value = (value << 8U) | static_cast<unsigned char>(byte);
    return value;
}

// The length that the header gives the file, where it gives one: SQLite trusts its page count only while the
// version that it is valid for is the file's change counter.
std::optional<std::uint64_t> length_in_header(const std::array<char, kHeaderSize>& header) {
    const std::span<const char> bytes{header};
    if (std::string_view(header.data(), kMagic.size()) != kMagic) return std::nullopt;
    if (big_endian(bytes.subspan(kValidForAt, 4)) != big_endian(bytes.subspan(kChangeCounterAt, 4))) {
        return std::nullopt;
    }
    const std::uint32_t stored_page_size = big_endian(bytes.subspan(kPageSizeAt, 2));
    const std::uint64_t page_size = stored_page_size == 1 ? 65536 : stored_page_size;
    if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return std::nullopt;
    return page_size * big_endian(bytes.subspan(kPageCountAt, 4));
}

// Whether all of `buffer` could be read from where the file stands.
bool read_whole(platform::File& file, std::span<char> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const auto read = file.read(buffer.subspan(filled));
        if (!read || *read == 0) return false;
        filled += *read;
    }
    return true;
}

// The header of a write-ahead log, and of each of its frames, which the page's content follows.
constexpr std::size_t kLogHeaderSize = 32;
constexpr std::size_t kFrameHeaderSize = 24;

// The pages of which the log holds a frame of its present generation (the salts of its header), none where it
// cannot be read as a log. The frames' checksums are not checked, so a page may count as held that SQLite
// would not take from a frame left half written: the doubt then falls on the side of serving the file.
std::optional<std::set<std::uint32_t>> pages_in_log(const std::filesystem::path& log) {
    auto opened = platform::File::open(log, platform::OpenMode::Read);
    if (!opened) return std::nullopt;
    const auto size = opened->size();
    std::array<char, kLogHeaderSize> header{};
    if (!size || !read_whole(*opened, header)) return std::nullopt;
    const std::span<const char> bytes{header};
    const std::uint32_t magic = big_endian(bytes.subspan(0, 4));
    const std::uint32_t page_size = big_endian(bytes.subspan(8, 4));
    if ((magic & 0xFFFFFFFEU) != 0x377F0682U || page_size < 512 || page_size > 65536 ||
        (page_size & (page_size - 1)) != 0) {
        return std::nullopt;
    }
    std::set<std::uint32_t> pages;
    std::array<char, kFrameHeaderSize> frame{};
    for (std::uint64_t at = kLogHeaderSize; at + kFrameHeaderSize + page_size <= *size;
         at += kFrameHeaderSize + page_size) {
        if (!opened->seek(at) || !read_whole(*opened, frame)) break;
        const std::span<const char> fields{frame};
        // A frame of an earlier generation, which a restarted log writes over, is no longer the log's.
        if (big_endian(fields.subspan(8, 4)) != big_endian(bytes.subspan(16, 4)) ||
            big_endian(fields.subspan(12, 4)) != big_endian(bytes.subspan(20, 4))) {
            break;
        }
        pages.insert(big_endian(fields.subspan(0, 4)));
    }
    return pages;
}

// A file shorter than its header says still stands whole when the log holds every page that it lacks: so it
// is left by a checkpoint that a kill or a power cut stopped part way, since SQLite writes the first page,
// which bears the new length, before the pages that make the file that long, and keeps their frames in the
// log until the checkpoint ends.
bool log_holds_pages(const std::filesystem::path& log, std::uint64_t from, std::uint64_t to) {
    const auto pages = pages_in_log(log);
    if (!pages) return false;
    for (std::uint64_t page = from; page <= to; ++page) {
        if (!pages->contains(static_cast<std::uint32_t>(page))) return false;
    }
    return true;
}

// A file that cannot be opened counts as missing, and one that cannot be read as whole, or that is no regular
// file (whose open might wait for a writer that never comes), is left to whoever opens it.
FileState state_of(const std::filesystem::path& path, const std::filesystem::path& log) {
    if (platform::path_exists(path) && !platform::is_file(path)) return FileState::Whole;
    auto opened = platform::File::open(path, platform::OpenMode::Read);
    if (!opened) return platform::path_exists(path) ? FileState::Whole : FileState::Missing;
    const auto size = opened->size();
    if (!size) return FileState::Whole;
    if (*size == 0) return FileState::Empty;
    if (*size < kHeaderSize) return FileState::CutShort;
    std::array<char, kHeaderSize> header{};
    if (!read_whole(*opened, header)) return FileState::Whole;
    const auto length = length_in_header(header);
    if (!length || *size >= *length) return FileState::Whole;
    const std::uint64_t page_size =
        *length / big_endian(std::span<const char>{header}.subspan(kPageCountAt, 4));
    // The page that the file ends within counts as missing, as do those after it.
    return log_holds_pages(log, *size / page_size + 1, *length / page_size) ? FileState::Whole
                                                                            : FileState::CutShort;
}

std::string_view described(FileState state) {
    switch (state) {
        case FileState::Missing: return "it is missing";
        case FileState::Empty: return "it is empty";
        case FileState::CutShort: return "it is cut short";
        case FileState::Whole: break;
    }
    return "";
}

std::string_view what_became_of_it(FileState state) {
    switch (state) {
        case FileState::Missing: return "moved or removed, which a new database would throw away";
        case FileState::Empty:
            return "moved, removed or emptied, which SQLite would throw away on opening an empty file";
        case FileState::CutShort:
            return "moved or cut short, which SQLite would write into the cut file and then throw away";
        case FileState::Whole: break;
    }
    return "";
}

}  // namespace

bool log_holds_writes(const std::filesystem::path& log) {
    // One that is no regular file is none that SQLite would read.
    if (!platform::is_file(log)) return false;
    auto opened = platform::File::open(log, platform::OpenMode::Read);
    if (!opened) return false;
    const auto size = opened->size();
    return size && *size > 0;
}

Result<> refuse_orphaned_log(const std::filesystem::path& database) {
    // SQLite follows links to the database, and keeps the log beside the file that they lead to.
    const std::filesystem::path file = platform::follow_links(database);
    std::filesystem::path log = file;
    log += "-wal";
    if (!log_holds_writes(log)) return {};
    const FileState state = state_of(file, log);
    if (state == FileState::Whole) return {};
    // The log is replayed over whatever file stands under the name: one that a server has written since it
    // was moved would lose those writes. A copy that the disk has no room for ends as an empty file, or one
    // cut short, which is refused again.
    return fail(
        "{}, but its write-ahead log {} is not empty: it holds writes of a database that was {}. Move that "
        "database back to {} with mv (move on Windows), as it was moved, before any program wrote to it "
        "elsewhere, and start again; a copy needs room on the disk for the whole file. To start afresh "
        "without those writes, move {} away first",
        described(state), log, what_became_of_it(state), file, log);
}

}  // namespace hl::datastore
