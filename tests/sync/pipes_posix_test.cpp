#include <sys/stat.h>

#include "sync/device_test.h"

namespace hl::test {
namespace {

using testing::HasSubstr;

using SharedPipes = SharedFolder;

// A named pipe opens, and reads, only once another program writes to it. Taken for a database, it held every
// command for good, and a daemon would have pushed nothing, ever, without a word.
TEST_F(SharedPipes, APipeNamedLikeADatabaseIsAPeerThatCannotBeOpened) {
    const fs::path two_levels = shared / "phone" / "sync.db";
    const fs::path three_levels = shared / "desk" / "tablet" / "sync.db";
    for (const fs::path& pipe : {two_levels, three_levels}) {
        must(platform::create_folders(pipe.parent_path()));
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    }
    laptop.record("own", {span(0, 1)});

    const struct {
        Arguments arguments;
        unsigned exit_code;
        std::vector<fs::path> refused;
    } cases[] = {
        {{"sync", "--mode", "both"}, 1, {two_levels}},
        {{"sync", "--mode", "push"}, 0, {}},
        {{"status"}, 0, {two_levels, three_levels}},
        {{"list"}, 1, {two_levels}},
    };
    for (const auto& [arguments, exit_code, refused] : cases) {
        Program program(laptop.command(arguments));
        const bool ended = eventually([&] { return program.has_ended(); });
        const Outcome outcome = ended ? program.wait() : program.kill();
        ASSERT_TRUE(ended) << arguments[0] << " still waited";
        EXPECT_EQ(outcome.exit_code, exit_code) << arguments[0] << " " << outcome.err;
        for (const fs::path& pipe : refused) {
            EXPECT_THAT(outcome.out + outcome.err,
                        HasSubstr("not a regular file: " + platform::path_display(pipe)))
                << arguments[0];
        }
    }
}

}  // namespace
}  // namespace hl::test
