#include "hl-server/config.h"

#include "support/history.h"
#include "support/temp_dir.h"

namespace hl::server {
namespace {

using test::must;

TEST(ServerConfig, WritesTheDefaultsCommentedOut) {
    const test::TempDir dir;
    const auto path = dir / "new" / "config.toml";
    EXPECT_EQ(must(load_or_create_server_config(path, "testing")), (HLConfig{.port = 5666, .testing = true}));
    EXPECT_EQ(
        must(platform::read_file(path)),
        "### DEFAULT SETTINGS ###\n#address = \"127.0.0.1\"\n#port = 5666\n#cors = []\n#cors_regex = []\n"
        "#query_cache = true\n#query_timeout_secs = 300\n#\n#[auth]\n#\n#[custom_static]\n");
}

TEST(ServerConfig, ReadsKnownKeysAndLeavesTheFileAlone) {
    const test::TempDir dir;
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
    EXPECT_EQ(must(load_or_create_server_config(dir / "config.toml", "testing2")),
              (HLConfig{"::1", 5600, {"a"}, {"b"}, {""}, {{"page", "folder"}}, false, 10, false}));
    EXPECT_EQ(must(platform::read_file(dir / "config.toml")), text);
}

TEST(ServerConfig, SaysWhatIsWrongWithAFile) {
    const test::TempDir dir;
    const auto failure = [&] {
        return test::error_of(load_or_create_server_config(dir / "config.toml", "default"));
    };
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
    EXPECT_EQ(
        failure(),
        "Failed to parse config file: TOML parse error at line 2, column 11: invalid type: integer, expected "
        "a string");
    test::put_file(dir / "config.toml", "# \xFF");
    EXPECT_THAT(failure(), testing::StartsWith("Failed to read config as a string: "));

    must(platform::remove_file(dir / "config.toml"));
    must(platform::create_folders(dir / "config.toml"));
    EXPECT_THAT(failure(), testing::StartsWith("Unable to create config file: "));
}

}  // namespace
}  // namespace hl::server
