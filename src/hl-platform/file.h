#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>

#include "hl-platform/io_error.h"

namespace hl::platform {

enum class OpenMode {
    Read,          // an existing file
    Update,        // an existing file, for reading and writing, with its content kept
    OpenOrCreate,  // the same, created when it is missing: the mode for a lock file
    Create,        // for reading and writing, created or emptied
    CreateNew,     // the same, but "already exists" when anything has that name
    Append,        // created when it is missing; every write goes to the end
};

// An open file, unbuffered and binary. Children do not inherit it, and others may read, write, rename and
// delete the file meanwhile, on Windows too.
class File {
public:
    // A descriptor or a HANDLE.
    using Handle = std::intptr_t;

    [[nodiscard]] static IoResult<File> open(const std::filesystem::path& path, OpenMode mode);
    // An empty file in the system's temporary folder that is gone once it is closed, even by a crash. A
    // failure names the folder.
    [[nodiscard]] static IoResult<File> temporary();

    // Takes the handle over.
    explicit File(Handle handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
    File& operator=(File other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~File();

    // The number of bytes read, which is 0 only at the end.
    [[nodiscard]] IoResult<std::size_t> read(std::span<char> buffer);
    [[nodiscard]] IoResult<> write_all(std::string_view bytes);
    [[nodiscard]] IoResult<> seek(std::uint64_t offset);
    [[nodiscard]] IoResult<std::uint64_t> size() const;
    // Returns once the content is on the disk.
    [[nodiscard]] IoResult<> sync();

    // The exclusive lock of the whole file, which lasts until this object is gone. It keeps out every other
    // `File`, in this process too, but nobody who does not ask for it. False when another one holds it.
    [[nodiscard]] IoResult<bool> try_lock();
    // Waits for that lock without a time limit.
    [[nodiscard]] IoResult<> lock();

    [[nodiscard]] Handle handle() const { return handle_; }

private:
    static constexpr Handle kClosed = -1;

    Handle handle_;
};

}  // namespace hl::platform
