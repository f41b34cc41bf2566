/*
 * Opens connections without any server, since opening sends nothing, and watches the lock files in
 * a temporary home. The tests cover who is kept out, how a lock file is named, and that bad
 * settings fail before anything is written to disk.
 */
#include "client/connection.h"

#include "hl-platform/file_system.h"
#include "support/log_capture.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::client {
namespace {

using namespace test;

class Connecting : public ::testing::Test {
protected:
    static auto open(std::string host, std::uint16_t port = 5600, std::string name = "tester") {
        return Connection::open({.host = std::move(host), .port = port, .client_name = std::move(name)});
    }

    TempHome home_;
    ScopedEnvironment environment_{home_.environment()};
    std::filesystem::path locks_ = home_.app_dir() / "client_locks";
};

TEST_F(Connecting, KeepsOutASecondClientOfTheSameNameAndServer) {
    const LogCapture log;
    auto holder = must(open("127.0.0.1"));

    // Twice, since a refusal must not loosen the lock.
    EXPECT_EQ(error_of(open("127.0.0.1")), "Another instance is already running");
    EXPECT_EQ(error_of(open("LOCALHOST")), "Another instance is already running");
    EXPECT_EQ(log.count("ERROR hl_client::single_instance: Another instance is already running"), 2U);
    // Another port or another name makes another lock, so both succeed while `holder` is alive.
    must(open("127.0.0.1", 5601));
    must(open("127.0.0.1", 5600, "other"));

    // Drops the last reference and with it the lock. The file stays behind, so its mere presence
    // must not keep the next client out.
    holder.reset();
    EXPECT_TRUE(platform::is_file(locks_ / "tester-at-127.0.0.1-on-5600"));
    must(open("127.0.0.1"));
}

TEST_F(Connecting, LocksUnderTheNameAsTheFileSystemTakesIt) {
    // The slash always becomes "_", as it would otherwise start a folder; the colons do so only
    // where the file system forbids them.
    must(open("[::1]", 5600, "a/b"));
    std::string expected = "a_b-at-[::1]-on-5600";
    if (platform::is_forbidden_in_file_name(':')) std::ranges::replace(expected, ':', '_');
    EXPECT_TRUE(platform::is_file(locks_ / expected));
}

TEST_F(Connecting, RefusesBadSettingsBeforeItTakesTheLock) {
    EXPECT_EQ(error_of(Connection::open({.protocol = "HTTP", .host = "h"})),
              R"(Unsupported protocol HTTP, expected "http" or "https")");
    EXPECT_EQ(error_of(Connection::open({.host = "h", .api_key = "a\r\nX-Injected: 1"})),
              "failed to parse header value");
    EXPECT_EQ(error_of(open("")), "empty host");
    EXPECT_FALSE(platform::path_exists(locks_));

    must(platform::create_folders(home_.app_dir()));
    // A plain file now stands where the lock folder belongs, so the folder cannot be created.
    must(platform::write_file(locks_, ""));
    EXPECT_EQ(error_of(open("h")), "Failed to create lock directory");
}

}  // namespace
}  // namespace hl::client
