#include "hl-http/multipart.h"

#include "hl-base/text.h"
#include "hl-http/headers.h"

namespace hl::http {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Takes what stands before `separator`, and the separator, off the front of `rest`.
Result<std::string_view> take_before(std::string_view& rest, std::string_view separator) {
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos) return fail("the form ends early");
    const std::string_view taken = rest.substr(0, at);
    rest.remove_prefix(at + separator.size());
    return taken;
}

// Takes a part's header lines and the empty line after them. A part without a name has the empty one.
Result<std::string> take_field_name(std::string_view& rest) {
    constexpr std::string_view kDisposition = "content-disposition:";
    std::string name;
    while (!consume_prefix(rest, kLineEnd)) {
        HL_TRY_ASSIGN(const std::string_view line, take_before(rest, kLineEnd));
        if (equals_ignoring_ascii_case(line.substr(0, kDisposition.size()), kDisposition)) {
            name = header_parameter(line, "name").value_or("");
        }
    }
    return name;
}

}  // namespace

Result<std::vector<FormField>> parse_multipart_form(std::string_view content_type, std::string_view body) {
    // The bound is RFC 2046's. It also keeps the search for a boundary cheap.
    constexpr std::size_t kMaxBoundary = 70;
    const std::string boundary = header_parameter(content_type, "boundary").value_or("");
    if (boundary.empty() || boundary.size() > kMaxBoundary) return fail("the form names no valid boundary");
    const std::string delimiter = fmt::format("{}--{}", kLineEnd, boundary);

    if (!consume_prefix(body, std::string_view(delimiter).substr(kLineEnd.size()))) {
        HL_TRY(take_before(body, delimiter));
    }
    std::vector<FormField> fields;
    while (!body.starts_with("--")) {
        HL_TRY_ASSIGN(const std::string_view padding, take_before(body, kLineEnd));
        if (!trim(padding).empty()) return fail("a boundary is followed by other text");
        HL_TRY_ASSIGN(std::string name, take_field_name(body));
        HL_TRY_ASSIGN(const std::string_view content, take_before(body, delimiter));
        fields.push_back({std::move(name), content});
    }
    return fields;
}

}  // namespace hl::http
