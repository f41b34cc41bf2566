/*
 * Drives a Tray against a fake toolkit that counts menu builds and records check marks, with a
 * click callback that does nothing.
 */
#include "hl-desktop/shell/tray.h"

#include "hl-desktop/shell/windows/fake_toolkit_test.h"
#include "support/results.h"

namespace hl::desktop {
namespace {

using Marks = std::map<std::string, bool>;

struct TrayTest : testing::Test {
    FakeToolkit toolkit;
    Tray tray{
        toolkit, "work",
        [](const auto& states) { return main_tray_menu(states.value_or(ModuleStates{}), false, false); },
        [](const std::string&) {}};
};

TEST_F(TrayTest, RebuildsTheMenuOnlyWhenAModuleBecomesKnown) {
    EXPECT_EQ(toolkit.tooltip, "Horalog (work)");
    tray.show_module_states({{{"a", true}, {"b", std::nullopt}}});
    const int built = toolkit.menus_built;
    // Only the state of a and the notify mark change here. b stays unknown and has no mark, so the
    // known modules are the same and no build is due.
    tray.show_module_states({{{"a", false}, {"b", std::nullopt}}, true});
    EXPECT_EQ(toolkit.menus_built, built);
    EXPECT_EQ(toolkit.checkmarks, (Marks{{"a", false}, {"autostart", false}, {"notify_toggle", true}}));

    tray.show_module_states({{{"a", false}, {"b", true}}});
    EXPECT_EQ(toolkit.menus_built, built + 1);
    EXPECT_TRUE(toolkit.checkmarks.at("b"));
}

TEST_F(TrayTest, TakesBackTheMarkOfAClickThatChangesNothing) {
    tray.show_module_states({{{"a", false}}, true});
    const Marks before = toolkit.checkmarks;
    for (const char* id : {"a", "notify_toggle", "autostart"}) {
        // The callback changes nothing, so the marks match again only if the tray writes them back
        // from its stored states.
        toolkit.click(id);
        EXPECT_EQ(toolkit.checkmarks, before) << id;
    }
}

}  // namespace
}  // namespace hl::desktop
