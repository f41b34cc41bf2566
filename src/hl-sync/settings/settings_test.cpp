/*
 * Tests how the settings are found and read: profile names, the sync folder, the program's own
 * configuration file, the server's configuration and the loopback check. The tests work on real
 * files in temporary folders, and those that depend on the user's folders first put a temporary
 * home into the environment. Expected errors and warnings are mostly compared as whole strings, so
 * a change of wording in the settings code has to be matched here.
 */
#include "hl-platform/file_system.h"
#include "hl-sync/settings/local_server.h"
#include "hl-sync/settings/locations.h"
#include "hl-sync/settings/sync_config.h"
#include "support/log_capture.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::sync {
namespace {

using test::error_of;
using test::must;
using testing::HasSubstr;

// Each call takes away the source that won before it, so the four lines walk down the order of
// precedence. Empty strings and missing values are both used for "none".
TEST(Locations, TheOptionBeatsTheEnvironmentWhichBeatsTesting) {
    EXPECT_EQ(choose_profile_name("work", true, "research"), "work");
    EXPECT_EQ(choose_profile_name("", true, "research"), "research");
    EXPECT_EQ(choose_profile_name({}, true, ""), "testing");
    EXPECT_EQ(choose_profile_name({}, false, {}), "default");
}

TEST(Locations, TheSyncFolderIsTakenAsGivenIfItIsAbsolute) {
    const test::TempHome home;
    const test::ScopedEnvironment here(home.environment());
    EXPECT_EQ(must(resolve_sync_dir({})), home.path() / "HoralogSync");
    EXPECT_EQ(must(chosen_sync_dir({})), std::nullopt);

    // A path that is not valid Unicode must come through unchanged, which a detour through text
    // could break.
    const auto not_unicode = home.path() / platform::path_from_utf8("\xED\xA0\x80");
    // The empty value is here because a variable that is set but empty is refused, not taken for a
    // missing one.
    for (const char* value : {"relative", ""}) {
        const test::ScopedEnvironment chosen(test::EnvironmentChanges{{"HL_SYNC_DIR", value}});
        EXPECT_EQ(error_of(resolve_sync_dir({})), "Sync dir must be absolute") << value;
        EXPECT_EQ(error_of(chosen_sync_dir({})), "Sync dir must be absolute") << value;
        // The option wins although the environment holds a value that would be refused. With
        // EXPECT_TRUE, a failure prints the expression and need not turn this path into text.
        EXPECT_TRUE(must(resolve_sync_dir(not_unicode)) == not_unicode);
    }
    EXPECT_EQ(error_of(resolve_sync_dir("relative")), "Sync dir must be absolute");

    const test::ScopedEnvironment chosen(
        test::EnvironmentChanges{{"HL_SYNC_DIR", platform::path_bytes(home.path())}});
    EXPECT_EQ(must(resolve_sync_dir({})), home.path());
}

TEST(SyncConfig, IsCreatedOnceAndOnlyOnRequest) {
    const test::TempDir temp;
    const auto folder = temp / "hl-sync";
    // The outer must() checks that reading succeeded, and the inner optional is then empty: a
    // missing file is no error, and reading does not create the folder either.
    EXPECT_FALSE(must(read_sync_config(folder)));
    EXPECT_FALSE(platform::path_exists(folder));

    EXPECT_FALSE(must(load_or_create_sync_config(folder)).daemon.pull);
    // The size of the default text in bytes: 17 for the heading line, 9 for "[daemon]" and 83 for
    // the `pull` line, line feeds included. An edit to that text has to change this number too.
    EXPECT_EQ(must(platform::read_file(sync_config_file(folder))).size(), 109U);

    // Replaces the file and loads it again. As the file exists by then, load_or_create_sync_config
    // reads it and does not write the defaults.
    const auto load = [&](std::string_view text) {
        must(platform::write_file(sync_config_file(folder), text));
        return load_or_create_sync_config(folder);
    };
    // Unknown keys and tables are passed over, so a file with extra entries still loads.
    EXPECT_TRUE(must(load("[daemon]\npull = true\nmore = 1\n[other]\n")).daemon.pull);
    // A record may also be given as an array, whose elements fill the fields in order: `true` goes
    // to `pull`, and the surplus 5 is ignored.
    EXPECT_TRUE(must(load("daemon = [true, 5]")).daemon.pull);
    // An empty file is valid and leaves every field at its default.
    EXPECT_FALSE(must(load("")).daemon.pull);
    EXPECT_THAT(error_of(load("daemon.pull = 'yes'")), HasSubstr("expected a boolean"));
    EXPECT_THAT(error_of(load("daemon = true")), HasSubstr("expected struct DaemonConfig"));
}

// A file that the user names must be there: taken for none, it would send the pass to whatever server listens
// on the default port, which may be another profile's. The profile's own file may be missing.
TEST(LocalServer, RefusesANamedFileThatIsNotThere) {
    const test::TempHome home;
    const test::ScopedEnvironment here(home.environment());
    const auto missing = home.path() / "config.toml";
    EXPECT_EQ(error_of(read_server_config(false, missing)),
              fmt::format("The hl-server config file {} given with --config does not exist", missing));
    // Without a named file, a missing one gives the defaults, and the default port differs between
    // the testing and the normal profile.
    for (const bool testing : {false, true}) {
        const LocalServerConfig config = must(read_server_config(testing, {}));
        EXPECT_EQ(config.port, testing ? 5666 : 5600);
        EXPECT_EQ(config.api_key, std::nullopt);
    }
}

TEST(LocalServer, TakesOnlyAUsablePortAndKeyFromTheFile) {
    const test::TempDir temp;
    const auto path = temp / "config.toml";
    const std::string port_warning = fmt::format(
        "WARN hl_sync::settings: `port` in {} is not a port number from 0 to 65535; using port 5600", path);
    // As the server says it, which would refuse some of these files or start without a key.
    const auto not_read = [&](std::string_view key) {
        return fmt::format(
            "WARN hl_sync::settings: The key `{}` in {} is not read: the API key goes in `api_key` under "
            "[auth]",
            key, path);
    };
    const std::string no_key =
        "WARN hl_sync::settings: No API key is in force: hl-sync sends the server none";
    // Members left out at the end of a case are value-initialized, so a short case expects no key
    // and no warnings. Warnings are listed in the order in which read_server_config logs them: the
    // port first, then the keys.
    const struct {
        const char* text;
        int port;
        std::optional<std::string> key;
        std::vector<std::string> warnings;
    } cases[] = {
        {"port = 5700\n[auth]\napi_key = ' k '", 5700, " k "},
        {"port = 0", 0, {}},
        {"[auth]\napi_key = 'k'", 5600, "k"},
        {"port = 70000\n[auth]\napi_key = ''", 5600, {}, {port_warning}},
        {"port = -1\napi_key = 'k'", 5600, {}, {port_warning, not_read("api_key"), no_key}},
        {"port = 5700.0\nauth = 'k'", 5600, {}, {port_warning, not_read("auth"), no_key}},
        {"port = '5700'", 5600, {}, {port_warning}},
        {"[auth]\napi_key = 12345",
         5600,
         {},
         {fmt::format("WARN hl_sync::settings: The API key `auth.api_key` in {} is not read: it is not text",
                      path),
          no_key}},
        {"auth = ['k']", 5600, {}, {not_read("auth"), no_key}},
        {"[server.auth]\napi_key = 'k'", 5600, {}, {not_read("server.auth"), no_key}},
        {"[custom_static]\napi_key = 'k'", 5600, {}, {not_read("custom_static.api_key"), no_key}},
        {"[auth]\napi_key = 'k'\napikey = 'k'", 5600, "k", {not_read("auth.apikey")}},
    };
    for (const auto& [text, port, key, warnings] : cases) {
        must(platform::write_file(path, text));
        // A new capture for each case, so that the exact comparison below sees no lines from the
        // case before.
        const test::LogCapture log;
        const LocalServerConfig config = must(read_server_config(false, path));
        EXPECT_EQ(config.port, port) << text;
        EXPECT_EQ(config.api_key, key) << text;
        EXPECT_EQ(log.lines(), warnings) << text;
    }

    // Where reading stopped inside a key would tell how much of it reads as something else.
    must(platform::write_file(path, "[auth]\napi_key = fasecret"));
    // Column 11 is where the value starts, after the ten characters of "api_key = ". The value
    // begins like `false`, so a parser could stop further in, and that column would give away how
    // it starts.
    EXPECT_EQ(
        error_of(read_server_config(false, path)),
        fmt::format("TOML parse error at line 2, column 11 of {}: invalid TOML under `auth`, not quoted here",
                    path));
    must(platform::write_file(path, "[custom_static]\napi_key = fasecret"));
    EXPECT_EQ(error_of(read_server_config(false, path)),
              fmt::format("TOML parse error at line 2, column 11 of {}: invalid TOML under "
                          "`custom_static.api_key`, not quoted here",
                          path));
}

// The key goes wherever the client reaches only this computer, as the server judges its own address.
TEST(LocalServer, KnowsLoopbackInEveryFormThatTheClientReaches) {
    for (const char* host : {"LocalHost", "127.0.0.1", "127.1.2.3", "127.1", "127.0.0.01", "::1", "[::1]",
                             "0:0:0:0:0:0:0:1", "::0.0.0.1", "::ffff:127.0.0.1", "::ffff:7f00:1"}) {
        EXPECT_TRUE(is_loopback_host(host)) << host;
    }
    // Near misses: "localhost." differs from the exact name by its dot, and "0127" is octal for 87
    // in a URL host, which makes the address 87.0.0.1. An address with a port or a user name is
    // not a host.
    for (const char* host :
         {"", "localhost.", "0127.0.0.1", "127.0.0.256", "127.0.0.1.example", "127..", "0.0.0.0",
          "::", "::ffff:10.0.0.1", "::2", "fe80::1%3", "a@127.0.0.1", "127.0.0.1:80", "example.com"}) {
        EXPECT_FALSE(is_loopback_host(host)) << host;
    }
    // The address keeps the spelling it was given. The parsed form merely decides whether brackets
    // are needed.
    EXPECT_EQ(format_host_for_url("fe80::0001"), "[fe80::0001]");
    // A host already in brackets gets no second pair, and an address with a zone does not parse as
    // IPv6 here, so it stays bare.
    for (const char* host : {"127.0.0.1", "[::1]", "fe80::1%3"}) EXPECT_EQ(format_host_for_url(host), host);
}

}  // namespace
}  // namespace hl::sync
