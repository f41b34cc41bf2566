#include "hl-datastore/orphaned_log.h"

#include <array>
#include <cstdint>
#include <optional>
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

// A file that cannot be opened counts as missing, and one that cannot be read as whole: either is left to
// whoever opens it.
FileState state_of(const std::filesystem::path& path) {
    auto opened = platform::File::open(path, platform::OpenMode::Read);
    if (!opened) return platform::path_exists(path) ? FileState::Whole : FileState::Missing;
    const auto size = opened->size();
    if (!size) return FileState::Whole;
    if (*size == 0) return FileState::Empty;
    if (*size < kHeaderSize) return FileState::CutShort;
    std::array<char, kHeaderSize> header{};
    std::size_t filled = 0;
    while (filled < header.size()) {
        const auto read = opened->read(std::span(header).subspan(filled));
        if (!read || *read == 0) return FileState::Whole;
        filled += *read;
    }
    const auto length = length_in_header(header);
    return length && *size < *length ? FileState::CutShort : FileState::Whole;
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
    const FileState state = state_of(file);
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
