// Multipart forms, as the import takes them. The first line is the header that names the boundary, the
// rest the body; every field's content lies inside the body.
#include "check.h"
#include "hl-http/multipart.h"

using hl::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = hl::fuzz::as_text(data, size);
    const std::size_t line_end = input.find('\n');
    if (line_end == std::string_view::npos) return 0;
    const std::string_view content_type = input.substr(0, line_end);
    const std::string_view body = input.substr(line_end + 1);
    const auto fields = hl::http::parse_multipart_form(content_type, body);
    if (!fields) return 0;
    for (const hl::http::FormField& field : *fields) {
        check(field.content.data() >= body.data() &&
                  field.content.data() + field.content.size() <= body.data() + body.size(),
              "a field's content lies inside the body");
    }
    return 0;
}
