/*
 * Answers GET requests for the dashboard and for the configured folders under /pages. The segments
 * of a request first pass through `relative_path`, which settles what may be looked up at all. The
 * dashboard then tries its folder before the embedded table, while a custom folder is the only
 * source for its own pages. A refused path gives 422 on the dashboard and 404 under /pages. The
 * embedded table must be sorted by path and must outlive the routes, which hold only a span of it.
 */
#include "hl-server/endpoints/web_files.h"

#include <fmt/format.h>

#include <algorithm>

#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "hl-server/endpoints/content_type.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using Assets = std::span<const EmbeddedAsset>;

constexpr log::Target kLog{"hl_server::endpoints"};

constexpr std::string_view kIndex = "index.html";

// A format string: the first pair of braces takes the folder, already escaped, the second the
// address of the docs. A literal brace would have to be doubled.
constexpr std::string_view kMissingPage =
    "<!DOCTYPE html><html><head><title>Horalog: web UI missing</title></head><body>"
    "<h1>The web UI is not installed</h1><p>hl-server is running, but this build has no "
    "<code>index.html</code>, "
    "neither embedded nor in the <code>--webpath</code> directory that was checked: <code>{}</code>.</p>"
    "<p>The API still works: <a href=\"/api/0/info\">/api/0/info</a>. Build with <code>HL_WEBUI_DIR</code> "
    "pointing "
    "at a built hl-webui, or pass <code>--webpath</code>. See the <a href=\"{}\">docs</a>.</p></body></html>";

// The segments as a path that cannot leave its folder, on either system. None when one of them names a hidden
// file or could be more than a name.
std::optional<std::string> relative_path(const std::vector<std::string>& segments) {
    std::vector<std::string_view> names;
    for (const std::string& segment : segments) {
        // This has to come before the test for a leading dot, which would refuse it. At the top it
        // has no effect: "x", "..", "other.css" gives "other.css", and "..", "..", "secret.txt"
        // gives "secret.txt" inside the folder.
        if (segment == "..") {
            if (!names.empty()) names.pop_back();
        } else if (segment.starts_with('.') || segment.starts_with('*') || segment.ends_with('<') ||
                   segment.ends_with('>') || segment.find_first_of("/\\:\0"sv) != std::string::npos) {
            // A separator can still be inside a segment when it was percent-encoded in the
            // request, and a colon can name a drive on Windows. The list of characters is a
            // string_view literal because a plain one would end at its NUL.
            return std::nullopt;
        } else {
            names.push_back(segment);
        }
    }
    // Empty when no name is left, as for "a", "..".
    return fmt::format("{}", fmt::join(names, "/"));
}

std::optional<std::string> read_from_folder(const fs::path& folder, std::string_view name) {
    const fs::path path = folder / platform::path_from_utf8(name);
    // Opening a device or a pipe could block.
    if (!platform::is_file(path)) return std::nullopt;
    auto bytes = platform::read_file(path);
    // A file that cannot be read counts as absent, so the embedded one can still take its place.
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

const EmbeddedAsset* embedded_asset_lookup(Assets embedded, std::string_view name) {
    // The search yields the first path that is not less than `name`, which may be a different one:
    // "css/b.css" would land on "css/other.css". Hence the comparison afterwards.
    const auto asset = std::ranges::lower_bound(embedded, name, {}, &EmbeddedAsset::path);
    return asset != embedded.end() && asset->path == name ? &*asset : nullptr;
}

std::optional<std::string> resolve_asset(Assets embedded, const std::optional<fs::path>& folder,
                                         std::string_view name) {
    // The folder is read again for each request, so a changed file is served without a restart.
    if (auto bytes = folder ? read_from_folder(*folder, name) : std::nullopt) return bytes;
    if (const EmbeddedAsset* asset = embedded_asset_lookup(embedded, name)) return std::string(asset->data);
    return std::nullopt;
}

http::Response respond_file(std::string_view name, std::optional<std::string> bytes) {
    if (!bytes) return http::status_response(404);
    return http::make_response(200, content_type_of(name), std::move(*bytes));
}

http::Response fetch_asset(Assets embedded, const Call& call, std::string_view name) {
    return respond_file(name, resolve_asset(embedded, call.state.webui_path, name));
}

std::string escape_html(std::string text) {
    // The ampersand must go first. Otherwise "<" would become "&lt;" and then "&amp;lt;".
    for (const auto& [from, to] : {std::pair("&", "&amp;"), {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}}) {
        text = replace_all(text, from, to);
    }
    return text;
}

http::Response root_index(Assets embedded, const Call& call) {
    const std::optional<fs::path>& folder = call.state.webui_path;
    if (auto page = resolve_asset(embedded, folder, kIndex)) return respond_file(kIndex, std::move(page));
    const std::string folder_text = folder ? platform::path_display(*folder) : "(none; --webpath not set)";
    return http::make_response(503, content_type_of(kIndex),
                               fmt::format(kMissingPage, escape_html(folder_text), HL_DOCS_URL));
}

http::Response custom_page(const fs::path& folder, const Call& call) {
    std::optional<std::string> name = relative_path(call.arguments);
    if (!name) return http::status_response(404);
    // "more" becomes "more/index.html", and the empty name just "index.html". A leading slash
    // there would make the path absolute, and joining it would discard the folder.
    if (platform::is_folder(folder / platform::path_from_utf8(*name)))
        name->append(name->empty() ? "" : "/") += kIndex;
    return respond_file(*name, read_from_folder(folder, *name));
}

bool is_path_character(char c) {
    // A slash is allowed, so a name may span several segments. A space is not.
    return is_ascii_alphanumeric(c) || contains("-._~!$&'()*+,;=:@/%", {&c, 1});
}

}  // namespace

std::vector<Route> dashboard_routes(Assets embedded) {
    std::vector<Route> routes{{"GET", "/", [embedded](Call& call) { return root_index(embedded, call); }}};
    // These names are fixed, so they need no cleaning. Other files at the top level, even embedded
    // ones, have no route.
    for (const char* name : {"favicon.ico", "dark.css", "logo.png", "manifest.json"}) {
        routes.push_back(
            {"GET", name, [embedded, name](Call& call) { return fetch_asset(embedded, call, name); }});
    }
    for (const char* folder : {"css", "fonts", "js", "static"}) {
        const auto handler = [embedded, folder](Call& call) {
            const auto path = relative_path(call.arguments);
            // The folder's name is put in front only after the path has been resolved, so
            // "/css/../index.html" looks for "css/index.html" and cannot climb out of css.
            return path ? fetch_asset(embedded, call, fmt::format("{}/{}", folder, *path))
                        : http::status_response(422);
        };
        routes.push_back({"GET", fmt::format("{}/<file..>", folder), handler});
    }
    return routes;
}

Result<> mount_custom_static(Router& router, std::string_view name, std::string_view folder) {
    kLog.info("Serving /pages/{} custom static directory from {}", name, folder);
    const std::string base = fmt::format("/pages/{}", name);
    const fs::path path = platform::path_from_utf8(folder);
    // Both checks come before the mount, so a failure leaves the router as it was. A folder that
    // disappears later only leads to 404 answers.
    if (!platform::is_folder(path)) {
        kLog.error("The custom static directory '{}' is not a directory", folder);
        kLog.warn("The server is not started, so that the mistake does not go unnoticed");
        return fail("cannot serve {}: '{}' is not a directory", base, folder);
    }
    if (!std::ranges::all_of(name, is_path_character)) {
        kLog.error("'{}' is not a valid URI path", base);
        return fail("cannot serve '{}': it is not a valid URI path", base);
    }
    // The handler keeps its own copy of the path, as `folder` is merely a view.
    router.mount(base, {{"GET", "/<path..>", [path](Call& call) { return custom_page(path, call); }}});
    return {};
}

}  // namespace hl::server
