/*
 * Turns the file name that a page proposes into a free path in the downloads folder. The name is
 * checked once and may be refused; after that it and its numbered variants are tried until one is
 * neither on disk nor reserved. The chosen name joins the caller's set, so downloads that share a
 * folder must share the set.
 */
#include "hl-desktop/shell/windows/download_name.h"

#include <cstdint>
#include <limits>

#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-platform/file_system.h"

namespace hl::desktop {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxNameBytes = 255;

bool has_unsafe_character(std::string_view name) {
    while (!name.empty()) {
        // Decoded, since U+0085 and its like take two bytes in UTF-8 and no single byte would show
        // them.
        const utf8::Decoded next = utf8::decode(name);
        const bool is_control =
            next.code_point < 0x20 || (next.code_point >= 0x7F && next.code_point <= 0x9F);
        if (is_control || contains(R"("*:<>?\|)", name.substr(0, 1))) return true;
        name.remove_prefix(next.length);
    }
    return false;
}

bool is_reserved_on_windows(std::string_view name) {
    if (name.ends_with(' ') || name.ends_with('.')) return true;
    // Only the part before the first dot counts: "nul.tar.gz" is refused as "nul", while "console"
    // and "COM0.txt" pass.
    const std::string device = ascii_lower(name.substr(0, name.find('.')));
    if (device.starts_with("com") || device.starts_with("lpt")) {
        return device.size() == 4 && device.back() >= '1' && device.back() <= '9';
    }
    return device == "con" || device == "prn" || device == "aux" || device == "nul";
}

Result<std::string> checked_file_name(const fs::path& requested) {
    // Folders are dropped here: "../elsewhere/report.csv" becomes "report.csv", and "a/" leaves
    // nothing.
    const auto name = platform::path_to_utf8(requested.filename());
    if (!name || name->empty() || name == "." || name == "..") return fail("Download has no filename");
    if (has_unsafe_character(*name)) return fail("Download filename contains unsafe characters");
    if (is_reserved_on_windows(*name)) return fail("Download filename is reserved on Windows");
    return *name;
}

Result<std::string> numbered_name(std::string_view name, std::uint32_t number) {
    const std::size_t dot = name.rfind('.');
    // A leading dot starts no extension: ".config" becomes ".config (1)", but "a.tar.gz" becomes
    // "a.tar (1).gz".
    std::string_view stem = name.substr(0, dot == 0 ? name.size() : dot);
    const std::string suffix = fmt::format(" ({}){}", number, name.substr(stem.size()));
    if (suffix.size() > kMaxNameBytes) return fail("Download extension is too long");
    // The check above keeps this subtraction from wrapping around. The cut may split a character,
    // so the next line drops the broken end.
    stem = stem.substr(0, kMaxNameBytes - suffix.size());
    stem = stem.substr(0, utf8::valid_length(stem));
    if (stem.empty()) return fail("Download filename has no room for a collision suffix");
    return std::string(stem) + suffix;
}

// A link that leads nowhere is taken too: a download must not write through it.
Result<bool> is_free_on_disk(const fs::path& path) {
    std::error_code error;
    // Asked before the error, because a library may set the error code for a missing file too.
    if (fs::symlink_status(path, error).type() == fs::file_type::not_found) return true;
    if (error) return fail(platform::IoError(error).text());
    return false;
}

}  // namespace

Result<fs::path> sanitize_download_name(ReservedNames& reserved, const fs::path& downloads,
                                        const fs::path& requested) {
    if (!downloads.is_absolute()) return fail("Downloads directory must be absolute");
    HL_TRY_ASSIGN(const std::string name, checked_file_name(requested));
    HL_TRY(platform::create_folders(downloads).map_error(&platform::IoError::text));

    std::string candidate = name;
    for (std::uint32_t number = 1; number < std::numeric_limits<std::uint32_t>::max(); ++number) {
        fs::path path = downloads / platform::path_from_utf8(candidate);
        HL_TRY_ASSIGN(const bool is_free, is_free_on_disk(path));
        // The name is reserved only if the disk has no such file.
        if (is_free && reserved.insert(candidate).second) return path;
        // Built from the first name, so the numbers don't pile up as "a (1) (2)".
        HL_TRY_ASSIGN(candidate, numbered_name(name, number));
    }
    return fail("Too many existing downloads");
}

}  // namespace hl::desktop
