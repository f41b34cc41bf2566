#include "hl-platform/stop_request.h"

#include "support/program.h"
#include "support/puppet.h"
#include "support/results.h"

namespace hl::platform {
namespace {

TEST(StopListener, LetsTheProgramFinishAfterEitherRequest) {
    const test::TempDir folder;
    const test::Puppet puppet(folder / "program", "await-stop\nout finished\nexit 7");
    for (const bool interrupted : {true, false}) {
        test::Program program({.program = puppet.path()});
        program.wait_for_line("listening");
        if (interrupted) program.interrupt();
        const test::Outcome outcome = interrupted ? program.wait() : program.stop();
        EXPECT_EQ(outcome.out, "listening\nfinished\n");
        EXPECT_EQ(outcome.exit_code, 7U);
    }
}

}  // namespace
}  // namespace hl::platform
