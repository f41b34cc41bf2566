/*
 * Splits the text of an absolute URL into normalised parts. parse_url cleans the text, then cuts
 * off the fragment, the scheme and the query in that order, and read_location picks one of three
 * readers by scheme for what is left. The readers fill the host, port and path of the one Url that
 * parse_url owns. An error at any step ends the parse, so a half-filled Url is not returned.
 */
#include "hl-transform/url.h"

#include <algorithm>
#include <array>
#include <vector>

#include "hl-base/percent.h"
#include "hl-base/text.h"
#include "hl-transform/url_host.h"

namespace hl::transform {
namespace {

constexpr auto kNotFound = std::string_view::npos;

// The schemes whose hosts are domains and in whose paths a backslash is a slash.
struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> default_port;
};
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{
    {{"file", std::nullopt}, {"ftp", 21}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

// Gives null for a scheme outside the table. The table is in lower case, so the name must be
// lowered first, as parse_url does.
const SpecialScheme* find_special_scheme(std::string_view name) {
    const auto* const found = std::ranges::find(kSpecialSchemes, name, &SpecialScheme::name);
    return found != kSpecialSchemes.end() ? &*found : nullptr;
}

bool is_scheme(std::string_view text) {
    return !text.empty() && is_ascii_letter(text.front()) && std::ranges::all_of(text, [](char c) {
        return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
    });
}

bool is_drive_letter(std::string_view text) {
    return text.size() == 2 && is_ascii_letter(text[0]) && (text[1] == ':' || text[1] == '|');
}

// Encodes the unprintable bytes and those in `reserved`. No caller reserves "%", so escapes
// already in the text are not encoded twice.
std::string encode(std::string_view text, std::string_view reserved) {
    return percent_encode(text, [&](char c) { return is_unprintable(c) || reserved.find(c) != kNotFound; });
}

// Takes the start of `text` up to the next slash.
std::string_view take_segment(std::string_view& text) {
    // The slash itself stays in `text`: normal_path uses it to tell whether another segment
    // follows. Without a slash, the whole text is the segment.
    const std::string_view segment = text.substr(0, text.find('/'));
    text.remove_prefix(segment.size());
    return segment;
}

// Resolves "." and "..", which in a file URL never leave the drive.
std::string normal_path(std::string_view text, bool is_file) {
    consume_prefix(text, "/");
    std::string path;
    // The body runs at least once, so an empty text becomes "/".
    do {
        const std::string_view segment = take_segment(text);
        // Escaped dots count as dots, in either case of the letter: "%2E%2e" is "..".
        const std::string dots = replace_all(ascii_lower(segment), "%2e", ".");
        if (dots == "." || dots == "..") {
            // A path that is just "/C:" counts as the root of a file URL, so ".." does not remove
            // the drive.
            const bool at_root =
                path.empty() || (is_file && is_drive_letter(std::string_view(path).substr(1)));
            if (dots == ".." && !at_root) path.erase(path.rfind('/'));
            // A dot segment at the end still names a folder: "/a/b/.." is cut to "/a" and then
            // becomes "/a/".
            if (text.empty()) path += '/';
        } else if (is_file && path.empty() && is_drive_letter(segment)) {
            // "C|" and "C:" both end up as "/C:".
            path = {'/', segment.front(), ':'};
        } else {
            path += '/';
            path += encode(segment, " \"<>^`{}");
        }
    } while (consume_prefix(text, "/"));
    return path;
}

// As in "mailto:someone". A final space is encoded, since it would be lost with the query or fragment after
// it.
std::string opaque_path(std::string_view text) {
    std::string path = encode(text, "");
    if (path.ends_with(' ')) path.replace(path.size() - 1, 1, "%20");
    return path;
}

Result<> read_authority(std::string_view text, const SpecialScheme* special, Url& url) {
    // The last "@" ends the credentials, since they may themselves contain one.
    const std::size_t at = text.rfind('@');
    if (at != kNotFound) text.remove_prefix(at + 1);
    // The colons inside an IPv6 address are not the port's, so the search starts at the "]". If
    // that is missing, the whole text becomes the host and parse_bracketed refuses it.
    const std::string_view host = text.substr(0, text.find(':', text.starts_with('[') ? text.find(']') : 0));
    if (host.empty() && (at != kNotFound || !text.empty())) return fail("empty host");
    HL_TRY_ASSIGN(url.host, special != nullptr ? parse_special_host(host) : parse_opaque_host(host));

    std::string_view port = text.substr(host.size());
    // A colon with nothing after it means the same as no port.
    if (!consume_prefix(port, ":") || port.empty()) return {};
    // Asking for a digit first rules out a sign, as in "+1".
    if (is_ascii_digit(port.front())) url.port = parse_integer<std::uint16_t>(port);
    if (!url.port) return fail("invalid port number");
    if (special != nullptr && url.port == special->default_port) url.port.reset();
    return {};
}

// Each of these reads the host and the path, which stand between the scheme's colon and the query.

Result<> read_file_location(std::string_view text, Url& url) {
    if (consume_prefix(text, "//") && !is_drive_letter(text.substr(0, text.find('/')))) {
        if (const std::string_view host = take_segment(text); !host.empty()) {
            HL_TRY_ASSIGN(url.host, parse_special_host(host));
            if (url.host == "localhost") url.host.clear();
        }
    }
    url.path = normal_path(text, true);
    return {};
}

Result<> read_web_location(std::string_view text, const SpecialScheme& scheme, Url& url) {
    // Any number of slashes will do, even none, as in "https:example.org". If there is nothing but
    // slashes, the search finds no position and the minimum removes them all.
    text.remove_prefix(std::min(text.find_first_not_of('/'), text.size()));
    HL_TRY(read_authority(take_segment(text), &scheme, url));
    url.path = normal_path(text, false);
    return {};
}

Result<> read_other_location(std::string_view text, Url& url) {
    if (consume_prefix(text, "//")) HL_TRY(read_authority(take_segment(text), nullptr, url));
    url.path = text.starts_with('/') ? normal_path(text, false) : opaque_path(text);
    return {};
}

Result<> read_location(std::string_view text, const SpecialScheme* special, Url& url) {
    if (special == nullptr) return read_other_location(text, url);
    // The query has been cut off by now, so its backslashes stay. The readers work on views of
    // this string, so it must live until they return.
    const std::string slashed = replace_all(text, "\\", "/");
    return url.scheme == "file" ? read_file_location(slashed, url)
                                : read_web_location(slashed, *special, url);
}

}  // namespace

std::string clean_url_text(std::string_view text) {
    // Without the cast, bytes beyond ASCII would be negative where char is signed, and would be
    // stripped as blanks.
    const auto is_blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    std::string cleaned(text);
    std::erase_if(cleaned, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    return cleaned;
}

Result<Url> parse_url(std::string_view text) {
    const std::string cleaned = clean_url_text(text);
    // The fragment goes first, so that no ":", "?" or "@" in it is taken for a delimiter. `rest`
    // is a view into `cleaned`.
    std::string_view rest = std::string_view(cleaned).substr(0, cleaned.find('#'));

    const std::size_t colon = rest.find(':');
    if (colon == kNotFound || !is_scheme(rest.substr(0, colon))) return fail("relative URL without a base");
    Url url{.scheme = ascii_lower(rest.substr(0, colon))};
    rest.remove_prefix(colon + 1);

    const SpecialScheme* special = find_special_scheme(url.scheme);
    const std::size_t question = rest.find('?');
    if (question != kNotFound) {
        url.query = encode(rest.substr(question + 1), special != nullptr ? " \"<>'" : " \"<>");
    }
    HL_TRY(read_location(rest.substr(0, question), special, url));
    return url;
}

}  // namespace hl::transform
