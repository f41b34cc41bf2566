/*
 * Checks the port's choice and the dashboard address on plain values, with no database or socket
 * opened.
 */
#include "hl-desktop/server_preparation.h"

#include "support/results.h"

namespace hl::desktop {
namespace {

TEST(ServerPreparation, TakesThePortFromTheOptionThenTestingModeThenTheUser) {
    const UserConfig user{.port = 5700};
    EXPECT_EQ(choose_port(user, {}), 5700);
    EXPECT_EQ(choose_port(user, {.testing = true}), 5666);
    EXPECT_EQ(choose_port(user, {.testing = true, .port = 5800}), 5800);
}

TEST(ServerPreparation, PutsOnlyARealKeyIntoTheDashboardAddress) {
    // A key that is set but empty counts as none.
    EXPECT_EQ(dashboard_url({.port = 1, .auth = {""}}), "http://localhost:1/");
    // Left unencoded, the & would cut the token short after "a b".
    EXPECT_EQ(dashboard_url({.port = 1, .auth = {"a b&c"}}), "http://localhost:1/?token=a+b%26c");
}

}  // namespace
}  // namespace hl::desktop
