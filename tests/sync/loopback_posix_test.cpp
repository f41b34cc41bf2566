// Forms of the loopback that a system reaches only where an IPv6 socket takes IPv4 too, as Linux's do by
// default and Windows' do not.
#include "sync/device_test.h"

namespace hl::test {
namespace {

TEST(SyncStartUp, SendsTheKeyToAnIpv4LoopbackWrittenAsIpv6) {
    const TempHome home;
    for (const char* host : {"::ffff:127.0.0.1", "::ffff:7f00:1"}) expect_key_sent(home, host, "127.0.0.1");
}

}  // namespace
}  // namespace hl::test
