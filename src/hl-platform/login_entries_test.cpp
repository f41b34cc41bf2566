#include "hl-platform/login_entries.h"

#include "hl-base/crypto.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::platform {
namespace {

using test::must;

TEST(LoginEntries, KeepACommandExactlyUntilItIsReplacedOrRemoved) {
    const test::TempHome home;
    const test::ScopedEnvironment here(home.environment());
    LoginEntries entries;
    const std::string name = "horalog-test-" + random_uuid();
    EXPECT_FALSE(must(entries.is_enabled(name)));
    EXPECT_EQ(must(entries.command(name)), std::nullopt);

    for (const std::string& command : {std::string(R"("C:\Två $ord\100% `a`\\b.exe" --profile work)"),
                                       std::string("bare --flag"), '"' + std::string(600, 'x') + '"'}) {
        must(entries.enable(name, command));
        EXPECT_TRUE(must(entries.is_enabled(name)));
        EXPECT_EQ(must(entries.command(name)), command);
    }

    must(entries.remove(name));
    EXPECT_FALSE(must(entries.is_enabled(name)));
    must(entries.remove(name));
}

}  // namespace
}  // namespace hl::platform
