#include "hl-desktop/shell/context/command_access.h"

#include "hl-desktop/shell/context/app_context.h"
#include "support/results.h"

namespace hl::desktop {
namespace {

using Commands = std::vector<std::string>;

Commands rights_of(const Caller& caller) {
    const AppContext context = build_app_context();
    Commands rights;
    for (const char* command :
         {"close_update_progress", "get_autostart_enabled", "greet", "open_external", "restart_app",
          "set_autostart_enabled", "plugin:webview|set_webview_zoom", "plugin:opener|open_url",
          "plugin:opener|reveal_item_in_dir", "plugin:opener|open_path", "plugin:autostart|enable",
          "plugin:updater|install", "open_url", ""}) {
        if (context.access.allows(command, caller)) rights.emplace_back(command);
    }
    return rights;
}

TEST(CommandAccess, GivesEachCallerItsRightsAndNoMore) {
    const Commands dashboard{"open_external", "plugin:webview|set_webview_zoom"};
    EXPECT_EQ(rights_of({"main", "http://localhost:5600/?token=k#/home"}), dashboard);
    EXPECT_EQ(rights_of({"main", "http://localhost/"}), dashboard);

    EXPECT_EQ(rights_of({"update-progress", "hl-update://localhost/"}),
              (Commands{"close_update_progress", "restart_app"}));

    const Commands own_page{"get_autostart_enabled",  "greet",
                            "open_external",          "set_autostart_enabled",
                            "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"};
    EXPECT_EQ(rights_of({"module-alert", "hl-module-alert://localhost/"}), own_page);
    EXPECT_EQ(rights_of({"main", "hl-update://localhost/"}), own_page);
}

TEST(CommandAccess, RefusesStrangersEverything) {
    const Caller strangers[] = {
        {"main", "http://127.0.0.1:5600/"},
        {"main", "https://localhost:5600/"},
        {"main", "http://localhost.evil.example/"},
        {"main", "http://localhost:5600@evil.example/"},
        {"main", "http://evil.example/http://localhost:5600/"},
        {"main", "about:blank"},
        {"main", ""},
        {"module-alert", "http://localhost:5600/"},
        {"update-progress", "http://localhost:5600/"},
        {"main-2", "hl-update://localhost/"},
    };
    for (const Caller& caller : strangers) {
        EXPECT_EQ(rights_of(caller), Commands{}) << caller.window << " " << caller.page_address;
    }
}

TEST(CommandAccess, OpensOnlyWebMailAndTelephoneAddresses) {
    const AppContext context = build_app_context();
    for (const char* url : {"http://a.example/b?c", "https://a.example", "mailto:a@b.example", "tel:+46"}) {
        EXPECT_TRUE(context.access.opener_allows(url)) << url;
    }
    for (const char* url : {"file:///etc/passwd", "/bin/sh", "blob:http://localhost/1", "http:", ""}) {
        EXPECT_FALSE(context.access.opener_allows(url)) << url;
    }
}

TEST(CommandAccess, LetsADenialWinAndFindsAMisspeltPermission) {
    const GrantedPermissions grants[] = {{{.window_patterns = {"*"}}, {"opener:default"}},
                                         {{.window_patterns = {"a*-*t"}}, {"opener:deny-open-url"}}};
    const auto table = test::must(CommandAccessTable::resolve(build_manifests(), grants));
    EXPECT_TRUE(table.allows("plugin:opener|open_url", {"at", "hl-update://localhost/"}));
    EXPECT_FALSE(table.allows("plugin:opener|open_url", {"an-alert", "hl-update://localhost/"}));

    const GrantedPermissions misspelt[] = {{{}, {"core:webview:allow-zoom"}}};
    EXPECT_EQ(test::error_of(CommandAccessTable::resolve(build_manifests(), misspelt)),
              "unknown permission core:webview:allow-zoom");
}

}  // namespace
}  // namespace hl::desktop
