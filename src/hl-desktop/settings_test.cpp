#include "hl-desktop/settings.h"

#include "support/program.h"
#include "support/results.h"

namespace hl::desktop {
namespace {

using test::must;

TEST(Settings, AreOnOnlyForTheValueTrue) {
    const auto store = datastore::spawn_datastore_worker(datastore::DatastoreOpenMode::Memory);
    EXPECT_FALSE(read_notify_enabled(store) || read_supporter_setting(store));
    for (const std::string value : {"true", "\"true\"", "1", "{}", "tru"}) {
        must(store.set_key_value("settings.supporter", value));
        must(store.set_key_value("settings.hl-notify", R"({"other": 1, "enabled": )" + value + "}"));
        EXPECT_EQ(read_supporter_setting(store), value == "true") << value;
        EXPECT_EQ(read_notify_enabled(store), value == "true") << value;
    }
}

TEST(Settings, KeepWhatBelongsToTheNotificationService) {
    const auto store = datastore::spawn_datastore_worker(datastore::DatastoreOpenMode::Memory);
    must(store.set_key_value("settings.hl-notify", R"({"http_port": 1})"));
    EXPECT_TRUE(write_notify_enabled(store, true));
    EXPECT_EQ(test::parsed(must(store.get_key_value("settings.hl-notify"))),
              test::parsed(R"({"enabled": true, "http_port": 1})"));
    store.close();
    EXPECT_FALSE(write_notify_enabled(store, false));
}

TEST(Settings, LetTheEnvironmentSwitchUpdatesOff) {
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"Yes", true}, {"TRUE", true}, {"2", false}, {" on", false}};
    for (const auto& [value, disabled] : cases) {
        const test::ScopedEnvironment environment(
            test::EnvironmentChanges{{"HL_DISABLE_AUTO_UPDATE", value}});
        EXPECT_EQ(auto_update_disabled(), disabled) << value;
    }
}

}  // namespace
}  // namespace hl::desktop
