#include "hl-desktop/dirs.h"

#include "support/results.h"

namespace hl::desktop {
namespace {

TEST(ModuleDirs, IncludeTheParentOnlyOfAFolderNamedAfterTheProgram) {
    EXPECT_THAT(module_dirs("/tools/HL-Desktop/app"), testing::ElementsAre("/tools/HL-Desktop", "/tools"));
    EXPECT_THAT(module_dirs("/tools/hl-desktop2/app"), testing::ElementsAre("/tools/hl-desktop2"));
}

}  // namespace
}  // namespace hl::desktop
