/*
 * Checks how the settings are read from TOML, written back, and replaced by what the server holds.
 * A case is set up by writing a file in the temporary home or an entry in the fixture's
 * `settings`, and judged by the returned value or error and, where it matters, by the log.
 * Settings that cannot be read are an error when they come from the file, but only a warning when
 * they come from the server.
 */
#include "hl-notify/config.h"

#include "hl-notify/fixture_test.h"
#include "hl-platform/file_system.h"

namespace hl::notify {
namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

using Config = NotifyTest;

TEST_F(Config, WritesTheDefaultsWhereThereIsNoFileAndReadsThemBack) {
    // The "new" folder does not exist yet, so the first load has to make it as well as the file.
    const auto path = home.path() / "new" / "notify.toml";
    EXPECT_EQ(must(load_or_create_config(path)), NotificationConfig());

    const std::string text = must(platform::read_file(path));
    EXPECT_THAT(
        text,
        StartsWith("enabled = false\nhourly_checkins = true\nnew_day_greetings = true\n"
                   "server_monitoring = true\nproductivity_score = true\nhttp_port = 0\n\n[[alerts]]\n"));
    EXPECT_THAT(text,
                HasSubstr("\n\n[[alerts]]\ncategory = \"Media > Social Media\"\nlabel = \"🐦 Social Media\"\n"
                          "thresholds_minutes = [\n    15,\n    30,\n    60,\n]\npositive = false\n"));
    EXPECT_EQ(must(load_or_create_config(path)), NotificationConfig());
    // Both calls return the same value, so the count is what shows that only the second one read a
    // file.
    EXPECT_EQ(log.count("Loaded configuration from"), 1U);
}

TEST_F(Config, FillsInWhatAFileLeavesOut) {
    EXPECT_EQ(must(NotificationConfig::from_toml("enabled = true\nother = 1")),
              NotificationConfig{.enabled = true});
    // The defaults contain alerts, so an empty list has to be written out as empty, or reading it
    // back would bring the defaults in. The quotes in the category must survive escaping.
    for (const NotificationConfig& config :
         {NotificationConfig{.alerts = {}}, {.alerts = {{"\"A\"", {}, {5}, true}}}}) {
        EXPECT_EQ(must(NotificationConfig::from_toml(config.to_toml())), config);
    }
}

TEST_F(Config, RefusesAFileThatBreaksARule) {
    const auto path = home.path() / "notify.toml";
    // The reason is matched at the end of the message only. 70000 is past 65535, the largest u16,
    // and the two array cases show that an alert may also be given by position, with all four
    // places filled.
    const std::pair<const char*, const char*> cases[] = {
        {"http_port = 70000", "invalid value: integer `70000`, expected u16"},
        {"enabled = 'true'", R"(invalid type: string "true", expected a boolean)"},
        {"[[alerts]]\ncategory = 'A'\nthresholds_minutes = []", "missing field `positive`"},
        {"alerts = [['A', 'a', [-5], true]]", "invalid value: integer `-5`, expected u64"},
        {"alerts = [['A']]", "invalid length 1, expected struct AlertConfig with 4 elements"},
        {"\xff", "stream did not contain valid UTF-8"},
    };
    for (const auto& [text, reason] : cases) {
        must(platform::write_file(path, text));
        EXPECT_THAT(error_of(load_or_create_config(path)).message,
                    ::testing::AllOf(StartsWith("Failed to "), EndsWith(reason)));
    }
}

TEST_F(Config, IsReplacedWholeByTheServersSetting) {
    const NotificationConfig local{.enabled = true, .http_port = 1};
    // With no entry in `settings` the fake server answers null, which leaves the local settings as
    // they are.
    EXPECT_EQ(apply_server_config(client, local), local);
    // Both settings leave the port out, and it comes back as the default 0, not the local 1, since
    // nothing is merged. The second gives the fields by position.
    for (const char* setting : {R"({"enabled":true,"other":1})", "[true]"}) {
        settings["hl-notify"] = setting;
        EXPECT_EQ(apply_server_config(client, local), NotificationConfig{.enabled = true});
    }
    // An empty object still counts as a setting, so `enabled` falls from the local true to the
    // default false.
    settings["hl-notify"] = "{}";
    EXPECT_FALSE(apply_server_config(client, local).enabled);
}

TEST_F(Config, StaysLocalWhenTheServerHasNothingUsable) {
    const NotificationConfig local{.enabled = true, .http_port = 1};
    // The last case has one element more than there are fields, and that alone makes the whole
    // setting unusable.
    const std::pair<const char*, const char*> cases[] = {
        {"true", "invalid type: boolean `true`, expected struct NotificationConfig"},
        {R"({"alerts":null})", "invalid type: unit value, expected a sequence"},
        {"[true,[],true,true,true,true,0,0]", "invalid length 8, expected fewer elements in array"},
    };
    for (const auto& [setting, reason] : cases) {
        settings["hl-notify"] = setting;
        EXPECT_EQ(apply_server_config(client, local), local);
        EXPECT_EQ(
            log.lines().back(),
            fmt::format(
                "WARN hl_notify: Server hl-notify config is malformed, falling back to local config: {}",
                reason));
    }

    // The body of an error would read as a configuration with everything left out.
    server_works = [] { return false; };
    EXPECT_EQ(apply_server_config(client, local), local);
}

}  // namespace
}  // namespace hl::notify
