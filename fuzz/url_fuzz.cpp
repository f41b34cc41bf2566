// The URL parser, which judges links by their host. A URL put together again from its parts reads as the
// same parts, as a browser would find.
#include <fmt/format.h>

#include "check.h"
#include "hl-transform/url.h"

using hl::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = hl::fuzz::as_text(data, size);
    static_cast<void>(hl::transform::clean_url_text(text));
    const auto url = hl::transform::parse_url(text);
    if (!url || url->host.empty()) return 0;
    const std::string again_text =
        fmt::format("{}://{}{}{}{}", url->scheme, url->host, url->port ? fmt::format(":{}", *url->port) : "",
                    url->path, url->query ? "?" + *url->query : "");
    const auto again = hl::transform::parse_url(again_text);
    check(again.has_value(), "a URL's parts read again");
    check(again && again->scheme == url->scheme && again->host == url->host && again->port == url->port &&
              again->path == url->path && again->query == url->query,
          "a URL's parts read again as the same parts");
    return 0;
}
