#include "hl-platform/environment.h"

#include "support/program.h"
#include "support/results.h"

namespace hl::platform {
namespace {

TEST(SearchPath, HonoursQuotesAndSkipsEmptyEntries) {
    const test::ScopedEnvironment here(test::EnvironmentChanges{{"PATH", R"(;C:\a b;;"C:\c;d";D:\e)"}});
    EXPECT_THAT(search_path(), testing::ElementsAre(R"(C:\a b)", R"(C:\c;d)", R"(D:\e)"));
}

}  // namespace
}  // namespace hl::platform
