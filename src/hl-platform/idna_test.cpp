#include "hl-platform/idna.h"

#include <gtest/gtest.h>

namespace hl::platform {
namespace {

TEST(Idna, GivesLowerCaseAsciiOrNothing) {
    EXPECT_EQ(domain_to_ascii("Bücher.Example"), "xn--bcher-kva.example");
    EXPECT_EQ(domain_to_ascii("例え。テスト"), "xn--r8jz45g.xn--zckzah");
    EXPECT_EQ(domain_to_ascii("☃.example"), "xn--n3h.example");
    EXPECT_EQ(domain_to_ascii("a\uFFFD.example"), std::nullopt);
}

}  // namespace
}  // namespace hl::platform
