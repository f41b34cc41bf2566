// A sync folder whose disk fills during a push: a limit on the size of hl-sync's files stands in for it.
#include <unistd.h>

#include "support/full_disk.h"
#include "sync/device_test.h"

namespace hl::test {
namespace {

using testing::HasSubstr;
using testing::Not;

using FullSyncFolder = SharedFolder;

// The child takes the limit at its start; this process has it only while it starts the child.
Outcome run_with_file_size_limit(const platform::Command& command, std::uint64_t bytes) {
    limit_file_size(static_cast<std::uint32_t>(::getpid()), bytes);
    Program program(command);
    limit_file_size(static_cast<std::uint32_t>(::getpid()), std::nullopt);
    return program.wait();
}

TEST_F(FullSyncFolder, APushThatRunsOutOfRoomFailsAndCountsNothingAsPushed) {
    // Well beyond the limit, so that the disk fills in the middle of the first bucket.
    const std::string padding(3000, 'p');
    Events big;
    for (int i = 0; i < 500; ++i) big.push_back(span(i, i + 1, padding + std::to_string(i)));
    laptop.record("big", big);
    laptop.record("small", {span(0, 1)});

    const Outcome full = run_with_file_size_limit(laptop.command({"sync", "--mode", "push"}), 256 * 1024);
    EXPECT_EQ(full.exit_code, 1U) << full.err << full.out;
    const std::string folder = platform::path_display(laptop.staging().parent_path());
    EXPECT_THAT(full.err, HasSubstr("Error: \"The disk that holds " + folder + " is full")) << full.err;
    const std::string status = laptop.hl_sync({"status"});
    EXPECT_THAT(status, HasSubstr("0 pushed"));
    EXPECT_THAT(status, HasSubstr("push failed: The disk that holds " + folder + " is full"));
    EXPECT_THAT(status, Not(HasSubstr("\npushed:\n")));

    // Nothing is lost at the source: with room again, the next pass pushes the rest.
    laptop.hl_sync({"sync", "--mode", "push"});
    const auto staging = datastore::DatastoreHandle::open(laptop.staging());
    EXPECT_EQ(must(staging.get_event_count("big")), 500);
    staging.close();
}

}  // namespace
}  // namespace hl::test
