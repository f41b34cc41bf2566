// A file that nobody may write, not even an administrator, while it lives.
#pragma once

#include <filesystem>

namespace hl::test {

class WriteProtection {
public:
    explicit WriteProtection(std::filesystem::path file);
    ~WriteProtection();
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;

    // False where the system lets this process write the file all the same, as it may for root without the
    // right to make a file immutable.
    [[nodiscard]] bool holds() const;

private:
    std::filesystem::path file_;
    bool immutable_ = false;
};

}  // namespace hl::test
