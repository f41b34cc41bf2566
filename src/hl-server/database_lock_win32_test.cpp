#include <fmt/format.h>
#include <windows.h>

#include "hl-platform/known_folders.h"
#include "hl-server/database_lock.h"
#include "support/program.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;
using test::must;

// Wine gives the volumes of most Linux file systems, such as the memory file system of /dev/shm, the serial
// number 0, and their file ids repeat from one such volume to the next. A network volume may do so on
// Windows.
constexpr const char* kVolumeWithoutSerial = R"(Z:\dev\shm)";

struct ClassicIdentity {
    DWORD serial = 0;
    std::uint64_t index = 0;
};

ClassicIdentity classic_identity_of(const fs::path& file) {
    const HANDLE handle = ::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION information{};
    EXPECT_TRUE(::GetFileInformationByHandle(handle, &information));
    ::CloseHandle(handle);
    return {information.dwVolumeSerialNumber,
            (std::uint64_t{information.nFileIndexHigh} << 32U) | information.nFileIndexLow};
}

// The file of another such volume with the same id would hold the lock named after the serial and the id,
// though it is another database; a server of this one must not be refused for it.
TEST(DatabaseLock, AFileThatCannotBeToldFromThoseOfOtherVolumesMeetsNoLockOfTheirs) {
    if (!platform::is_folder(kVolumeWithoutSerial)) GTEST_SKIP() << "no volume without a serial number here";
    const test::ScopedEnvironment on_that_volume(test::EnvironmentChanges{{"TMP", kVolumeWithoutSerial}});
    const test::TempDir dir;
    const fs::path database = dir / "sqlite.db";
    must(platform::write_file(database, ""));
    const ClassicIdentity classic = classic_identity_of(database);
    if (classic.serial != 0) GTEST_SKIP() << "the volume has a serial number";
    EXPECT_EQ(must(platform::file_identity(database)), std::nullopt);

    const fs::path locks = *platform::local_app_data_folder() / "horalog" / "locks";
    must(platform::create_folders(locks));
    auto other_volumes_server = must(platform::File::open(locks / fmt::format("0-{}.lock", classic.index),
                                                          platform::OpenMode::OpenOrCreate));
    ASSERT_TRUE(must(other_volumes_server.try_lock()));

    const auto server = DatabaseLock::take(database);
    ASSERT_TRUE(server) << server.error().reason.value_or("in use");
    // A second server of this very file still meets the first at the lock beside it.
    const auto second = DatabaseLock::take(database);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().in_use());
}

}  // namespace
}  // namespace hl::server
