#include "hl-base/log.h"

#include <gmock/gmock.h>

namespace hl::log {
namespace {

TEST(Log, ATargetTakesTheRuleOfTheNearestTargetAboveIt) {
    std::vector<std::string> logged;
    install(
        {.level = Level::Error, .targets = {{"app", Level::Info}, {"app::quiet", Level::Off}}},
        [&](const Record& record) { logged.push_back(fmt::format("{} {}", record.target, record.message)); });

    Target("app::store::worker").info("kept {}", 1);
    Target("app").debug("too detailed");
    Target("app::quiet::deep").error("silenced");
    Target("app_lib").info("not below app");
    Target("app_lib").error("kept {}", 2);
    install({}, nullptr);

    EXPECT_THAT(logged, ::testing::ElementsAre("app::store::worker kept 1", "app_lib kept 2"));
}

}  // namespace
}  // namespace hl::log
