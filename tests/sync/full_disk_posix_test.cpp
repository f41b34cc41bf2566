// A sync folder whose disk fills during a push: a limit on the size of hl-sync's files stands in for it.
#include <unistd.h>

#include "support/full_disk.h"
#include "sync/device_test.h"

namespace hl::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// The child takes the limit at its start; this process has it only while it starts the child.
Outcome run_with_file_size_limit(const platform::Command& command, std::uint64_t bytes) {
    limit_file_size(static_cast<std::uint32_t>(::getpid()), bytes);
    Program program(command);
    limit_file_size(static_cast<std::uint32_t>(::getpid()), std::nullopt);
    return program.wait();
}

TEST(FullSyncFolder, APushThatRunsOutOfRoomFailsAndCountsNothingAsPushed) {
    // Both well beyond the limit. Large events fill the disk while they are written; a batch of small ones
    // is answered as written, and lost when its commit finds no room.
    const struct {
        std::size_t size;
        int count;
        const char* told;
    } cases[] = {{3000, 500, " is full: "},
                 {1000, 300, " were lost after they had been answered as stored in "}};
    for (const auto& [size, count, told] : cases) {
        const TempDir temp;
        const Device laptop("laptop", temp / "shared");
        const std::string padding(size, 'p');
        Events big;
        for (int i = 0; i < count; ++i) big.push_back(span(i, i + 1, padding + std::to_string(i)));
        laptop.record("big", big);
        laptop.record("small", {span(0, 1)});

        const Outcome full =
            run_with_file_size_limit(laptop.command({"sync", "--mode", "push"}), std::uint64_t{256} << 10);
        EXPECT_EQ(full.exit_code, 1U) << full.err << full.out;
        const std::string folder = platform::path_display(laptop.staging().parent_path());
        EXPECT_THAT(full.err, HasSubstr("Error: \"The disk that holds " + folder + " is full")) << full.err;
        EXPECT_THAT(full.err, HasSubstr(told));
        const std::string status = laptop.hl_sync({"status"});
        EXPECT_THAT(status, HasSubstr("0 pushed"));
        EXPECT_THAT(status, HasSubstr("push failed: The disk that holds " + folder + " is full"));
        EXPECT_THAT(status, Not(HasSubstr("\npushed:\n")));

        // Nothing is lost at the source: with room again, the next pass pushes the rest.
        laptop.hl_sync({"sync", "--mode", "push"});
        const auto staging = datastore::DatastoreHandle::open(laptop.staging());
        EXPECT_EQ(must(staging.get_event_count("big")), count);
        staging.close();
    }
}

}  // namespace
}  // namespace hl::test
