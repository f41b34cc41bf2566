#include "hl-platform/display.h"

#include <gtest/gtest.h>

#include "support/program.h"

namespace hl::platform {
namespace {

TEST(Display, IsThereWhenTheSessionNamesOne) {
    const struct {
        std::optional<std::string> x11;
        std::optional<std::string> wayland;
        bool expected;
    } cases[] = {
        {":0", std::nullopt, true},
        {std::nullopt, "wayland-0", true},
        {std::nullopt, std::nullopt, false},
        {"", "", false},
    };
    for (const auto& [x11, wayland, expected] : cases) {
        const test::ScopedEnvironment here({{"DISPLAY", x11}, {"WAYLAND_DISPLAY", wayland}});
        EXPECT_EQ(has_display(), expected) << x11.value_or("unset") << " " << wayland.value_or("unset");
    }
}

}  // namespace
}  // namespace hl::platform
