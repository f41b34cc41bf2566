#include "hl-platform/path.h"

#include <gtest/gtest.h>

namespace hl::platform {
namespace {

TEST(Path, KeepsTextThatIsNotAscii) {
    const std::filesystem::path path = path_from_utf8("Zoë \"😀\"");
    EXPECT_EQ(path, std::filesystem::path(u8"Zoë \"😀\""));
    EXPECT_EQ(path_to_utf8(path), "Zoë \"😀\"");
    EXPECT_EQ(fmt::format("<{}>", path), "<Zoë \"😀\">");
    EXPECT_EQ(path_quoted(path), R"("Zoë \"😀\"")");
}

TEST(Path, CarriesInvalidUnicodeWithoutLoss) {
    const std::string lone_surrogate = "a\xED\xA0\x80z";
    const std::filesystem::path path = path_from_utf8(lone_surrogate);
    EXPECT_EQ(path_bytes(path), lone_surrogate);
    EXPECT_EQ(path_to_utf8(path), std::nullopt);
    EXPECT_TRUE(path_display(path).starts_with("a\uFFFD"));
}

}  // namespace
}  // namespace hl::platform
