// The request target, which the guards and the router read in one way: every segment and query value is
// UTF-8, no segment is empty, and the origin of a target in absolute form changes nothing.
#include "check.h"
#include "hl-base/utf8.h"
#include "hl-http/target.h"

using hl::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const hl::http::Target target(hl::fuzz::as_text(data, size));
    check(target.text().starts_with(target.path()), "the path begins the target");
    for (const std::string& segment : target.segments()) {
        check(!segment.empty() && hl::utf8::is_valid(segment), "a segment is UTF-8 and not empty");
    }
    if (target.text().starts_with('/')) {
        const hl::http::Target absolute("http://localhost:5600" + target.text());
        check(absolute.segments() == target.segments() && absolute.path() == target.path(),
              "a target in absolute form reads as its path does");
    }
    for (const std::string_view name : {"start", "end", "limit", ""}) {
        if (const auto value = target.query_value(name))
            check(hl::utf8::is_valid(*value), "a query value is UTF-8");
    }
    return 0;
}
