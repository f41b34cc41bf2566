/*
 * Sends from one thread and receives in another, to check that a close loses nothing already sent
 * and refuses what follows.
 */
#include "hl-base/channel.h"

#include <future>

#include "support/results.h"

namespace hl {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversWhatWasSentBeforeItClosed) {
    Channel<int> channel;
    EXPECT_EQ(test::error_of(channel.receive_for(0s)), ReceiveError::Timeout);

    auto received = std::async(std::launch::async, [&] {
        std::vector<int> items;
        while (const auto item = channel.receive()) items.push_back(*item);
        return items;
    });
    for (const int item : {1, 2, 3}) EXPECT_TRUE(channel.send(item));
    channel.close();

    EXPECT_FALSE(channel.send(4));
    EXPECT_THAT(received.get(), ::testing::ElementsAre(1, 2, 3));
    // The hour is not waited out: being closed counts as news, so the wait ends at once.
    EXPECT_EQ(test::error_of(channel.receive_for(1h)), ReceiveError::Closed);
}

}  // namespace
}  // namespace hl
