#include "hl-platform/stop_request.h"

#include "support/program.h"
#include "support/puppet.h"
#include "support/results.h"

namespace hl::platform {
namespace {

// Whether the program waits or is at work when the request comes, and whichever thread the system picks.
TEST(StopListener, LetsTheProgramFinishAfterEitherRequest) {
    const test::TempDir folder;
    for (const char* waiting : {"await-stop", "work-until-stop"}) {
        const test::Puppet puppet(folder / waiting, fmt::format("{}\nout finished\nexit 7", waiting));
        for (const bool interrupted : {true, false}) {
            test::Program program({.program = puppet.path()});
            program.wait_for_line("listening");
            if (interrupted) program.interrupt();
            const test::Outcome outcome = interrupted ? program.wait() : program.stop();
            EXPECT_EQ(outcome.out, "listening\nfinished\n") << waiting;
            EXPECT_EQ(outcome.exit_code, 7U) << waiting;
        }
    }
}

}  // namespace
}  // namespace hl::platform
