#include <sys/stat.h>

#include <optional>

#include "sync/device_test.h"

namespace hl::test {
namespace {

using testing::HasSubstr;

using SharedPipes = SharedFolder;

// None where it still waits when the patience of `eventually` runs out; it is then ended by force.
std::optional<Outcome> run_unless_it_waits(const platform::Command& command) {
    Program program(command);
    if (eventually([&] { return program.has_ended(); })) return program.wait();
    static_cast<void>(program.kill());
    return std::nullopt;
}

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
        const std::optional<Outcome> outcome = run_unless_it_waits(laptop.command(arguments));
        ASSERT_TRUE(outcome) << arguments[0] << " still waited";
        EXPECT_EQ(outcome->exit_code, exit_code) << arguments[0] << " " << outcome->err;
        for (const fs::path& pipe : refused) {
            EXPECT_THAT(outcome->out + outcome->err,
                        HasSubstr("not a regular file: " + platform::path_display(pipe)))
                << arguments[0];
        }
    }
}

// Its open looks first at the size of the file, to keep a write-ahead log that an empty file would lose.
TEST_F(SharedPipes, APipeForThisDevicesOwnDatabaseFailsThePush) {
    must(platform::create_folders(laptop.staging().parent_path()));
    ASSERT_EQ(::mkfifo(laptop.staging().c_str(), 0600), 0);
    const std::optional<Outcome> outcome = run_unless_it_waits(laptop.command({"sync", "--mode", "push"}));
    ASSERT_TRUE(outcome) << "the push still waited";
    EXPECT_EQ(outcome->exit_code, 1U);
    EXPECT_THAT(outcome->err, HasSubstr("not a regular file: " + platform::path_display(laptop.staging())));
}

}  // namespace
}  // namespace hl::test
