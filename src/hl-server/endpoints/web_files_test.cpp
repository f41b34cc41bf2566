/*
 * Requests files over HTTP and compares status, content type and body. The dashboard tests use a
 * small table of their own and a temporary folder, so that the body tells which of the two a file
 * came from. One test checks the table that is really embedded, and the last one covers the
 * folders under /pages.
 */
#include "hl-server/endpoints/web_files.h"

#include "hl-server/endpoints/fixture_test.h"
#include "support/history.h"

namespace hl::server {
namespace {

using test::put_file;

// Sorted by path, as the binary search requires. "css/app.css" is also in the test's folder, which
// must win, and "logo.svg" has no route although it is in the table.
constexpr EmbeddedAsset kAssets[] = {{"css/app.css", "packed app"},
                                     {"css/other.css", "packed other"},
                                     {"js/a/b.js.map", "map"},
                                     {"logo.svg", "logo"}};

// "200 <content type> <body>", or just the status.
std::string described(const test::HttpReply& reply) {
    // The header is read only for a 200, so the other answers need not have one.
    if (reply.status != 200) return std::to_string(reply.status);
    return fmt::format("200 {} {}", *reply.header("Content-Type"), reply.body);
}

// The dashboard's routes over `kAssets`, which has no index.html.
test::HttpReply get_asset(std::optional<std::filesystem::path> folder, std::string target) {
    const auto state = create_server_state(memory_store(), std::move(folder), "", {});
    Router router;
    router.mount("/", dashboard_routes(kAssets));
    // The handler refers to the state and the router. Being declared last, the listener is
    // destroyed before them.
    const auto listener = must(
        http::Listener::start({}, [&](http::Request& request) { return router.route(*state, request); }));
    return test::http_get(listener->port(), std::move(target));
}

TEST(WebFiles, ComeFromTheFolderThenTheTableAndNeverFromOutside) {
    const test::TempDir root;
    // It lies beside the served folder, where a path that climbed out would find it.
    put_file(root / "secret.txt");
    // The name in capitals shows that the content type does not depend on the case of the
    // extension.
    for (const char* name : {"index.html", "css/app.css", "css/LOUD.CSS", "css/.hidden"}) {
        put_file(root / "web" / name, "folder");
    }
    // Encoded dots decode to a plain ".." and are resolved within css, where there is no
    // secret.txt: 404. An encoded slash or backslash stays inside its segment, which is refused:
    // 422.
    const std::pair<std::string, std::string> cases[] = {
        {"/", "200 text/html; charset=utf-8 folder"},
        {"/css/app.css", "200 text/css; charset=utf-8 folder"},
        {"/css/LOUD.CSS", "200 text/css; charset=utf-8 folder"},
        {"/css/x/../other.css", "200 text/css; charset=utf-8 packed other"},
        {"/js/a/b.js.map", "200 application/octet-stream map"},
        {"/logo.svg", "404"},
        {"/css", "404"},
        {"/css/../index.html", "404"},
        {"/css/%2E%2E/%2E%2E/secret.txt", "404"},
        {"/css/x%2F..%2F..%2F..%2Fsecret.txt", "422"},
        {"/css/x%5C..%5C..%5C..%5Csecret.txt", "422"},
        {"/css/C:secret.txt", "422"},
        {"/css/app.css%00.png", "422"},
        {"/css/.hidden", "422"},
    };
    for (const auto& [target, answer] : cases)
        EXPECT_EQ(described(get_asset(root / "web", target)), answer) << target;
}

TEST(WebFiles, WithoutAnIndexTheRootSaysWhereItLooked) {
    // This folder need not exist. Its name only has to appear in the page with its special
    // characters escaped.
    const auto reply = get_asset("a&<b>", "/");
    EXPECT_EQ(reply.status, 503);
    EXPECT_THAT(reply.body, HasSubstr("that was checked: <code>a&amp;&lt;b&gt;</code>."));
    EXPECT_THAT(get_asset({}, "/").body, HasSubstr("<code>(none; --webpath not set)</code>"));
}

TEST(WebFiles, ThePackedTableIsSortedAndIntact) {
    const auto assets = embedded_assets();
    ASSERT_FALSE(assets.empty());
    // The lookup is a binary search and would miss files in an unsorted table.
    EXPECT_TRUE(std::ranges::is_sorted(assets, {}, &EmbeddedAsset::path));
    for (const EmbeddedAsset& asset : assets) EXPECT_EQ(sha256(asset.data), asset.sha256) << asset.path;
}

TEST(WebFiles, CustomFoldersAreServedUnderPages) {
    const test::TempDir root;
    put_file(root / "secret.txt");
    put_file(root / "docs" / "index.html", "top");
    put_file(root / "docs" / "more" / "index.html", "more");
    const TestServer server(memory_store(),
                            {.custom_static = {{"docs", platform::path_bytes(root / "docs")}}});
    const auto get = [&](const char* target) { return described(server.send({.target = target})); };
    EXPECT_EQ(get("/pages/docs/"), "200 text/html; charset=utf-8 top");
    // A folder without a trailing slash is answered with its index directly, not with a redirect.
    EXPECT_EQ(get("/pages/docs/more"), "200 text/html; charset=utf-8 more");
    EXPECT_EQ(get("/pages/docs/../secret.txt"), "404");

    Router router;
    // The first call names a file instead of a folder, the second has a space in its name.
    EXPECT_FALSE(mount_custom_static(router, "docs", platform::path_bytes(root / "secret.txt")));
    EXPECT_FALSE(mount_custom_static(router, "my docs", platform::path_bytes(root / "docs")));
}

}  // namespace
}  // namespace hl::server
