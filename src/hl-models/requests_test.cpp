/*
 * Covers the readers of the request bodies and the round trip of `Info`, including the exact
 * wording of refusals and of the log.
 */
#include "hl-models/requests.h"

#include "support/log_capture.h"
#include "support/results.h"

namespace hl {
namespace {

using test::error_of;
using test::must;
using ::testing::ElementsAre;

TEST(Requests, AQueryWithAnUnreadablePeriodFailsWithOneWarning) {
    const test::LogCapture log;
    EXPECT_EQ(error_of(read_query_json(R"({"timeperiods":["today"],"query":[]})")).message,
              "invalid value: string \"today\", expected an string in ISO timeinterval format (such as "
              "2000-01-01T00:00:00+01:00/2001-02-02T01:01:01+01:00)");
    // The refusal goes to the caller and one line goes to the log; that line does not repeat the
    // unreadable text.
    EXPECT_THAT(log.lines(), ElementsAre("WARN hl_models::timeinterval: ParseError"));
}

// The repeated 3 and the negative id stay as sent; a fraction makes the whole request fail.
TEST(Requests, IdsToDeleteAreIntegersInTheOrderSent) {
    EXPECT_THAT(must(read_bulk_delete_request_json(R"({"ids":[3,-1,3]})")).ids, ElementsAre(3, -1, 3));
    EXPECT_FALSE(read_bulk_delete_request_json(R"({"ids":[1.5]})"));
}

TEST(Requests, InfoWithoutAProfileHasTheDefaultOne) {
    // The keys come in another order than they are written in, and `profile` is absent, so the
    // output shows both the fixed order and the default.
    const Info info =
        must(read_info_json(R"({"device_id":"d","testing":false,"version":"v","hostname":"h"})"));
    EXPECT_EQ(json::to_text(info, serialize_info),
              R"({"hostname":"h","version":"v","testing":false,"profile":"default","device_id":"d"})");
    EXPECT_EQ(error_of(read_info_json(R"(["h","v",true])")).message,
              "invalid length 4, expected struct Info with 5 elements");
}

}  // namespace
}  // namespace hl
