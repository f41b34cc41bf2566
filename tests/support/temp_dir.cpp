/*
 * Creates a randomly named folder under the system's temporary one; removal ignores errors,
 * because a destructor must not throw.
 */
#include "support/temp_dir.h"

#include "hl-base/crypto.h"

namespace hl::test {

TempDir::TempDir()
    : path_(std::filesystem::temp_directory_path() / ("horalog-" + random_uuid().substr(0, 13))) {
    std::filesystem::create_directory(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace hl::test
