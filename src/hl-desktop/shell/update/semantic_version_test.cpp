/*
 * Checks the order of versions against a sorted list, and the strictness of the parser against
 * malformed texts.
 */
#include "hl-desktop/shell/update/semantic_version.h"

#include "support/results.h"

namespace hl::desktop {
namespace {

SemanticVersion version(const char* text) {
    return test::must(SemanticVersion::parse(text));
}

TEST(SemanticVersion, OrdersByNumbersAndThenByPreRelease) {
    const std::array ascending{"0.9.9",      "0.14.3",    "0.14.10", "1.0.0-99",   "1.0.0-a", "1.0.0-a.2",
                               "1.0.0-a.11", "1.0.0-a.b", "1.0.0-b", "1.0.0-rc-1", "1.0.0",   "1.0.1-0"};
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            // Comparing each pair both ways, and each version with itself, also proves that the
            // order is symmetric.
            EXPECT_EQ(version(ascending[i]) <=> version(ascending[j]), i <=> j)
                << ascending[i] << " " << ascending[j];
        }
    }
    // "01" is allowed here, since build identifiers are never ordered.
    EXPECT_EQ(version("1.0.0+build-7.01"), version("1.0.0"));
}

TEST(SemanticVersion, RefusesOtherForms) {
    // The last number is one more than 64 bits can hold.
    for (const char* text : {"", "1.0", "1.0.0.0", "01.0.0", "1.0.x", "1.0.0-", "1.0.0-01", "1.0.0+",
                             "1.0.0-a..b", " 1.0.0", "18446744073709551616.0.0"}) {
        EXPECT_FALSE(SemanticVersion::parse(text)) << text;
    }
}

}  // namespace
}  // namespace hl::desktop
