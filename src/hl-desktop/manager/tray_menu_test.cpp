#include "hl-desktop/manager/tray_menu.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace hl::desktop {
namespace {

std::string sketch(const std::vector<MenuItem>& menu) {
    std::vector<std::string> parts;
    for (const MenuItem& item : menu) {
        switch (item.kind) {
            case MenuItem::Kind::Item: parts.push_back(item.id); break;
            case MenuItem::Kind::CheckItem: parts.push_back(item.id + (item.checked ? "[x]" : "[ ]")); break;
            case MenuItem::Kind::Separator: parts.emplace_back("|"); break;
            case MenuItem::Kind::Submenu:
                parts.push_back(item.text + '(' + sketch(item.children) + ')');
                break;
        }
    }
    return fmt::to_string(fmt::join(parts, " "));
}

TEST(TrayMenu, ShowsModulesWithAKnownStateFirstAndInvitesNoSupporter) {
    const RunStates modules{{"a", std::nullopt}, {"b", false}, {"c", std::nullopt}, {"d", true}};
    EXPECT_EQ(sketch(main_tray_menu({modules, true}, false, false)),
              "open | Modules(b[ ] d[x] a c) | notify_toggle[x] autostart[ ] config_folder log_folder | "
              "support quit");
    EXPECT_EQ(sketch(main_tray_menu({}, true, true)),
              "open | Modules() | notify_toggle[ ] autostart[x] config_folder log_folder | quit");
    EXPECT_EQ(sketch(module_menu_items({{"a", true}}, "module:")), "module:a[x]");
    EXPECT_EQ(known_modules(modules), (std::set<std::string>{"b", "d"}));
}

}  // namespace
}  // namespace hl::desktop
