/*
 * Maps the last extension in a path to a MIME type by searching a fixed table from top to bottom,
 * with a general binary type when nothing fits.
 */
#include "hl-server/endpoints/content_type.h"

#include <utility>

#include "hl-base/text.h"

namespace hl::server {
namespace {

// Extensions stand without their dot. The types are returned as views without a copy, so they have
// to be texts that live as long as the program, as literals do. The search relies on no order, but
// of two entries with the same extension only the first would be found.
constexpr std::pair<std::string_view, std::string_view> kTypeByExtension[] = {
    {"aac", "audio/aac"},
    {"avif", "image/avif"},
    {"bmp", "image/bmp"},
    {"cbr", "application/vnd.comicbook-rar"},
    {"cbz", "application/vnd.comicbook+zip"},
    {"css", "text/css; charset=utf-8"},
    {"csv", "text/csv; charset=utf-8"},
    {"epub", "application/epub+zip"},
    {"exe", "application/vnd.microsoft.portable-executable"},
    {"flac", "audio/flac"},
    {"gif", "image/gif"},
    {"gz", "application/gzip"},
    {"htm", "text/html; charset=utf-8"},
    {"html", "text/html; charset=utf-8"},
    {"ico", "image/x-icon"},
    {"ics", "text/calendar"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"markdown", "text/markdown; charset=utf-8"},
    {"md", "text/markdown; charset=utf-8"},
    {"mjs", "text/javascript"},
    {"mov", "video/quicktime"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"mpeg", "video/mpeg"},
    {"mpeg4", "video/mp4"},
    {"mpg", "video/mpeg"},
    {"ogg", "video/ogg"},
    {"ogv", "video/ogg"},
    {"opf", "application/oebps-package+xml"},
    {"otf", "application/font-sfnt"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"rar", "application/vnd.rar"},
    {"svg", "image/svg+xml"},
    {"tar", "application/x-tar"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ttf", "application/font-sfnt"},
    {"txt", "text/plain; charset=utf-8"},
    {"wasm", "application/wasm"},
    {"wav", "audio/wav"},
    {"weba", "audio/webm"},
    {"webm", "video/webm"},
    {"webp", "image/webp"},
    {"woff", "application/font-woff"},
    {"woff2", "font/woff2"},
    {"xhtml", "application/xhtml+xml"},
    {"xml", "text/xml; charset=utf-8"},
    {"zip", "application/zip"},
};

}  // namespace

std::string_view content_type_of(std::string_view path) {
    // Only the last segment counts, so a dot in a folder's name is not taken for an extension:
    // "v1.2/readme" leaves "readme", which has none.
    const std::string_view name = split(path, "/").back();
    // The last dot decides, so "app.min.js" gives "js" and "a.tar.gz" gives "gz". A dot at the
    // very start marks a hidden file and no extension: ".json" gets the fallback. A name that ends
    // in a dot leaves an empty extension, which no entry matches.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
        for (const auto& [extension, type] : kTypeByExtension) {
            // The whole extension has to agree: "JPG" finds "jpg", but "mpeg4" is not taken for
            // "mpeg".
            if (equals_ignoring_ascii_case(name.substr(dot + 1), extension)) return type;
        }
    }
    return "application/octet-stream";
}

}  // namespace hl::server
