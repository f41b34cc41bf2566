/*
 * Counts how often a memo calls its function while short-lived data objects come and go beside a
 * lasting one.
 */
#include "hl-transform/data_memo.h"

#include <gtest/gtest.h>

namespace hl::transform {
namespace {

TEST(DataMemo, DerivesOnceForEachSharedObjectAndIsNotFooledByAReusedAddress) {
    int calls = 0;
    DataMemo number_of([&](const EventData& data) {
        ++calls;
        return data->empty() ? -1 : data->find("n")->as_int64().value();
    });
    const EventData kept = json::Object{{"n", -2}};
    for (int n = 0; n < 1000; ++n) {
        ASSERT_EQ(number_of(json::Object{{"n", n}}), n);
        ASSERT_EQ(number_of(kept), -2);
        ASSERT_EQ(number_of(EventData()), -1);
    }
    // The 1000 numbered objects, `kept` and the empty data make 1002.
    EXPECT_EQ(calls, 1002);
}

}  // namespace
}  // namespace hl::transform
