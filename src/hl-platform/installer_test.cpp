#include "hl-platform/installer.h"

#include "hl-platform/file_system.h"
#include "hl-platform/process.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::platform {
namespace {

using test::must;

TEST(Installer, RunsAProgramAndReportsWhatIsNone) {
    const test::TempDir temporary;
    const std::string folder = path_bytes(temporary.path());
    const auto report = temporary / "report.xml";
    // The test program itself stands in for the installer: it runs no test, and writes a report of that.
    const test::ScopedEnvironment here({{"TMPDIR", folder},
                                        {"TMP", folder},
                                        {"GTEST_FILTER", "-*"},
                                        {"GTEST_OUTPUT", "xml:" + path_bytes(report)}});

    EXPECT_THAT(test::error_of(run_installer("no program")),
                testing::StartsWith("the installer could not be started"));
    EXPECT_THAT(must(list_folder(temporary.path())), testing::IsEmpty());

    must(run_installer(must(read_file(must(current_executable())))));
    EXPECT_TRUE(test::eventually([&] { return path_exists(report); }));
}

}  // namespace
}  // namespace hl::platform
