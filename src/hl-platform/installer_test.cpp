#include "hl-platform/installer.h"

#include "hl-platform/environment.h"
#include "hl-platform/file_system.h"
#include "hl-platform/process.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::platform {
namespace {

using test::must;

// Tells the test that it runs in the process that it started.
constexpr const char* kStartedVariable = "HL_TEST_INSTALLER_STARTED";

void run_and_check_installer() {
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

// In a process of its own, whose output we read: whoever runs a program sees its end only once nothing that
// it started, nor anything that the system started for it, still holds that output open.
TEST(Installer, RunsAProgramAndReportsWhatIsNone) {
    if (get_env(kStartedVariable)) return run_and_check_installer();

    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const test::Outcome outcome =
        test::run({.program = must(current_executable()),
                   .arguments = {fmt::format("--gtest_filter={}.{}", info->test_suite_name(), info->name())},
                   .environment = {{kStartedVariable, "1"}}});
    EXPECT_EQ(outcome.exit_code, 0U) << outcome.out << outcome.err;
}

}  // namespace
}  // namespace hl::platform
