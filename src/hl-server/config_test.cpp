/*
 * Runs the loader of the server's configuration against real files in a temporary folder. Each
 * test puts a `config.toml` there, or leaves it out, calls `load_or_create_server_config`, and
 * compares the configuration, the warnings or the error text that comes back. The tests stop short
 * of `load_server_config`, which would store the profile for the process and end it on a failure.
 * Texts are mostly compared whole, so a changed wording, order or column shows up here.
 */
#include "hl-server/config.h"

#include "support/history.h"
#include "support/temp_dir.h"

namespace hl::server {
namespace {

using test::must;

TEST(ServerConfig, WritesTheDefaultsCommentedOut) {
    const test::TempDir dir;
    // The folder `new` does not exist yet, so the loader must create it before it can write the
    // file.
    const auto path = dir / "new" / "config.toml";
    // The values come back through the file just written: it holds only comments, so parsing it
    // leaves every default of the profile in place.
    EXPECT_EQ(must(load_or_create_server_config(path, "testing")).config,
              (HLConfig{.port = 5666, .testing = true}));
    EXPECT_EQ(
        must(platform::read_file(path)),
        "### DEFAULT SETTINGS ###\n#address = \"127.0.0.1\"\n#port = 5666\n#cors = []\n#cors_regex = []\n"
        "#query_cache = true\n#query_timeout_secs = 300\n#\n#[auth]\n#\n#[custom_static]\n");
}

TEST(ServerConfig, ReadsKnownKeysAndLeavesTheFileAlone) {
    const test::TempDir dir;
    // `Port` is not `port`, since keys are matched by case, so the port stays at its default of
    // 5600. `testing` is no key of the file, so its `true` has no effect either.
    const std::string text = R"(Port = 1
testing = true
address = "::1"
cors = ["a"]
cors_regex = ["b"]
query_cache = false
query_timeout_secs = 10
auth = { api_key = "", other = 1 }
[custom_static]
page = "folder")";
    test::put_file(dir / "config.toml", text);
    // The members are given in the order of their declaration. `{""}` is an `auth` whose key is
    // present but empty, which is not equal to an absent one. The last `false` shows that a
    // profile whose name merely begins with "testing" is not the testing profile.
    EXPECT_EQ(must(load_or_create_server_config(dir / "config.toml", "testing2")).config,
              (HLConfig{"::1", 5600, {"a"}, {"b"}, {""}, {{"page", "folder"}}, false, 10, false}));
    EXPECT_EQ(must(platform::read_file(dir / "config.toml")), text);
}

// A key that is written where the server does not look leaves the server open, which the user must hear of.
TEST(ServerConfig, NamesKeysMeantForTheApiKeyThatAreNotRead) {
    const test::TempDir dir;
    const auto path = dir / "config.toml";
    const std::string not_read =
        fmt::format(" in {} is not read: the API key goes in `api_key` under [auth]", path);
    // Comes last, and only where another warning stands and the key is absent or empty. So
    // `authority = 1` with an empty `api_key` gives no warning at all.
    const std::string open = "No API key is in force: the server answers clients without one";
    const struct {
        const char* text;
        std::optional<std::string> key;
        // Compared in order: the unread keys as the walk through the tree meets them, then the
        // empty list, then the line above. A table whose own name is reported is not searched
        // further, so `[Auth]` gives one warning and not a second for its `api_key`. An element of
        // an array adds nothing to the path, hence `pages.apikey` without an index.
        std::vector<std::string> warnings;
    } cases[] = {
        {"[auth]\napikey = 's3cr3t'", {}, {"The key `auth.apikey`" + not_read, open}},
        {"[auth]\napi-key = 's3cr3t'", {}, {"The key `auth.api-key`" + not_read, open}},
        {"[Auth]\napi_key = 's3cr3t'", {}, {"The key `Auth`" + not_read, open}},
        {"API_KEY = 's3cr3t'\nauth = { 'api key' = 1 }",
         {},
         {"The key `API_KEY`" + not_read, "The key `auth.\"api key\"`" + not_read, open}},
        {"auth = []", {}, {fmt::format("The empty list `auth` in {} holds no API key", path), open}},
        // The key is in force, and nothing else that is there is about it.
        {"[auth]\napi_key = 's3cr3t'\napikey = 'old'", "s3cr3t", {"The key `auth.apikey`" + not_read}},
        {"auth = ['s3cr3t']", "s3cr3t", {}},
        {"authority = 1\n[auth]\napi_key = ''", "", {}},
        {"[auth]\napi_key = ''\napi-key = 's3cr3t'", "", {"The key `auth.api-key`" + not_read, open}},
        // Added at the end of a file whose last table is another one; or in a table of its own.
        {"[custom_static]\npage = 'folder'\napi_key = 's3cr3t'",
         {},
         {"The key `custom_static.api_key`" + not_read, open}},
        {"[custom_static]\nAuth = 4242", {}, {"The key `custom_static.Auth`" + not_read, open}},
        {"[server.auth]\napi_key = 's3cr3t'", {}, {"The key `server.auth`" + not_read, open}},
        {"pages = [{ apikey = 's3cr3t' }]\n[auth]\napi_key = 'k'",
         "k",
         {"The key `pages.apikey`" + not_read}},
        {"", {}, {}},
    };
    for (const auto& [text, key, warnings] : cases) {
        test::put_file(path, text);
        const LoadedServerConfig loaded = must(load_or_create_server_config(path, "default"));
        EXPECT_EQ(loaded.config.auth.api_key, key) << text;
        EXPECT_EQ(loaded.warnings, warnings) << text;
        // Nor is it served as a page, whose folder, which may be the key, a refusal would show.
        EXPECT_FALSE(loaded.config.custom_static.contains("api_key")) << text;
        EXPECT_FALSE(loaded.config.custom_static.contains("Auth")) << text;
    }
}

TEST(ServerConfig, SaysWhatIsWrongWithAFile) {
    const test::TempDir dir;
    // Loads afresh at each call, so it reports on whatever stands at the path at that moment.
    const auto failure = [&] {
        return test::error_of(load_or_create_server_config(dir / "config.toml", "default"));
    };
    // The cases fail at different stages: a repeated key or an open string is no valid TOML, while
    // 70000 does not fit a 16-bit port and -1 does not fit an unsigned count.
    for (const char* text :
         {"port = '5600'", "port = 70000", "cors = 'x'", "auth = 5", "query_timeout_secs = -1",
          "port = 1\nport = 1", "[auth]\napi_key = \"secret", "[auth]\napi_key = 4242",
          "[auth]\napi_key = 4242.5", "auth = { api_key = [4242] }"}) {
        test::put_file(dir / "config.toml", text);
        EXPECT_THAT(failure(), testing::StartsWith("Failed to parse config file: ")) << text;
        EXPECT_THAT(failure(), testing::Not(testing::HasSubstr("secret")));
        EXPECT_THAT(failure(), testing::Not(testing::HasSubstr("4242")));
    }
    test::put_file(dir / "config.toml", "[auth]\napi_key = 4242");
    // `api_key = ` takes ten characters, so the value starts at column 11. The message gives the
    // type found but not the number.
    EXPECT_EQ(failure(),
              fmt::format("Failed to parse config file: TOML parse error at line 2, column 11 of {}: "
                          "invalid type: integer, expected a string",
                          dir / "config.toml"));
    // The byte FF occurs nowhere in UTF-8, so reading fails before the parser runs, even though
    // the byte stands in a comment.
    test::put_file(dir / "config.toml", "# \xFF");
    EXPECT_THAT(failure(), testing::StartsWith("Failed to read config as a string: "));

    must(platform::remove_file(dir / "config.toml"));
    // A folder in the file's place is no file, so the loader tries to write the defaults. That
    // fails, and as there is still no file afterwards, the error of the write is returned.
    must(platform::create_folders(dir / "config.toml"));
    EXPECT_THAT(failure(),
                testing::StartsWith(fmt::format("Unable to create config file {}: ", dir / "config.toml")));
    EXPECT_TRUE(platform::is_folder(dir / "config.toml"));
}

// Whatever stands where the API key belongs may be the key, or a part of it.
TEST(ServerConfig, NeverShowsWhatStandsWhereTheKeyBelongs) {
    const test::TempDir dir;
    const std::string hidden = "invalid TOML under `auth`, not quoted here";
    // Each text is paired with "place: message". The first four are valid TOML and fail only on
    // the type; most of the others fail in the parser, whose message is replaced when the spot
    // lies under a name that `names_api_key` accepts. The last case, under `name`, keeps its
    // quotation.
    const std::pair<std::string, std::string> cases[] = {
        {"auth = \"s3cr3t-KEY\"", "line 1, column 8: invalid type: string, expected struct HLAuthConfig"},
        {"auth = 4242", "line 1, column 8: invalid type: integer, expected struct HLAuthConfig"},
        {"auth = 42.5", "line 1, column 8: invalid type: floating point, expected struct HLAuthConfig"},
        {"auth = [['s3cr3t']]", "line 1, column 9: invalid type: sequence, expected a string"},
        {"[auth]\napi_key = fasecretkey", "line 2, column 11: " + hidden},
        {"[auth]\napi_key = true_s3cr3t", "line 2, column 11: " + hidden},
        {"[auth]\napi_key = 42s3cr3t", "line 2, column 11: " + hidden},
        {"[auth]\napi_key = 1979-13-s3cr3t", "line 2, column 11: " + hidden},
        {"[auth]\napi_key s3cr3t", "line 2, column 1: " + hidden},
        {"[auth]\ns3cr3t+QKEYz", "line 2, column 1: " + hidden},
        {"[auth]\n  +QKEYz", "line 2, column 3: " + hidden},
        {"[auth]\n  s3cr3t QKEYz", "line 2, column 3: " + hidden},
        {"auth.api_key s3cr3t", "line 1, column 1: " + hidden},
        {"[auth]\n# the key\n\n  api_key = \"\"\"s3cr3t\n\\q\"\"\"", "line 4, column 13: " + hidden},
        {"[auth]\napi_key = [\n  fas3cr3t,\n]", "line 2, column 11: " + hidden},
        {"auth = { api_key = 's3cr3t' junk }", "line 1, column 8: " + hidden},
        {"auth.api_key = \"s3cr3t\" junk", "line 1, column 16: " + hidden},
        {"[auth]\napi_key = 's3cr3t'\napi_key = 's3cr3t'",
         "line 3, column 1: duplicate key `api_key` in table `auth`"},
        // In whatever table it stands.
        {"[other]\nauth = fas3cr3t", "line 2, column 8: invalid TOML under `other.auth`, not quoted here"},
        {"[custom_static]\nAPI-key = fas3cr3t",
         "line 2, column 11: invalid TOML under `custom_static.API-key`, not quoted here"},
        {"[server.auth]\napi_key = fas3cr3t",
         "line 2, column 11: invalid TOML under `server.auth`, not quoted here"},
        // Elsewhere the message still quotes what it could not read.
        {"[other]\nname = fas3cr3t",
         "line 2, column 10: Error while parsing boolean: expected 'false', saw 'fas'"},
    };
    for (const auto& [text, expected] : cases) {
        test::put_file(dir / "config.toml", text);
        const std::size_t place_end = expected.find(": ");
        EXPECT_EQ(test::error_of(load_or_create_server_config(dir / "config.toml", "default")),
                  fmt::format("Failed to parse config file: TOML parse error at {} of {}{}",
                              expected.substr(0, place_end), dir / "config.toml", expected.substr(place_end)))
            << text;
    }
}

}  // namespace
}  // namespace hl::server
