#include "hl-platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "hl-platform/environment.h"
#include "hl-platform/path.h"
#include "hl-platform/system_posix.h"

namespace hl::platform {
namespace {

int open_flags(OpenMode mode) {
    switch (mode) {
        case OpenMode::Read: break;
        case OpenMode::Update: return O_RDWR;
        case OpenMode::OpenOrCreate: return O_RDWR | O_CREAT;
        case OpenMode::Create: return O_RDWR | O_CREAT | O_TRUNC;
        case OpenMode::CreateNew: return O_RDWR | O_CREAT | O_EXCL;
        case OpenMode::Append: return O_WRONLY | O_CREAT | O_APPEND;
    }
    return O_RDONLY;
}

}  // namespace

// A named pipe or a socket under the name of a file would hold the open, or the first read, until another
// program came to the other end, which may be never: such a name is refused, and only once it is known to be
// a file does the descriptor wait as a file's does.
IoResult<File> File::open(const std::filesystem::path& path, OpenMode mode) {
    HL_TRY_ASSIGN(File file, adopt(uninterrupted([&] {
                      return ::open(path.c_str(), open_flags(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
                  })));
    const int descriptor = static_cast<int>(file.handle());
    struct stat status {};
    HL_TRY(check(::fstat(descriptor, &status)));
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        return fail(IoError(std::errc::invalid_argument, fmt::format("not a regular file: {}", path)));
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    HL_TRY(check(flags));
    HL_TRY(check(::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK)));
    return file;
}

namespace {

// As the C++ library looks for it, but also where the folder is missing: a failure must name it, since the
// user chose it and nothing else tells which one was meant.
std::filesystem::path temporary_folder() {
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (auto folder = get_env_path(name); folder && !folder->empty()) return *std::move(folder);
    }
    return "/tmp";
}

IoResult<File> temporary_file_in(const std::filesystem::path& folder) {
    std::string name = folder / "horalog-XXXXXX";
    HL_TRY_ASSIGN(File file, adopt(::mkostemp(name.data(), O_CLOEXEC)));
    HL_TRY(check(::unlink(name.c_str())));
    return file;
}

}  // namespace

IoResult<File> File::temporary() {
    const std::filesystem::path folder = temporary_folder();
    return temporary_file_in(folder).map_error(
        [&](const IoError& error) { return error.in(fmt::format("the temporary folder {}", folder)); });
}

File::~File() {
    if (handle_ != kClosed) ::close(descriptor(*this));
}

IoResult<std::size_t> File::read(std::span<char> buffer) {
    const ssize_t count =
        uninterrupted([&] { return ::read(descriptor(*this), buffer.data(), buffer.size()); });
    HL_TRY(check(count));
    return static_cast<std::size_t>(count);
}

IoResult<> File::write_all(std::string_view bytes) {
    return platform::write_all(descriptor(*this), bytes);
}

IoResult<> File::seek(std::uint64_t offset) {
    return check(::lseek(descriptor(*this), static_cast<off_t>(offset), SEEK_SET));
}

IoResult<std::uint64_t> File::size() const {
    struct stat status {};
    HL_TRY(check(::fstat(descriptor(*this), &status)));
    return static_cast<std::uint64_t>(status.st_size);
}

IoResult<> File::sync() {
    return check(uninterrupted([&] { return ::fsync(descriptor(*this)); }));
}

IoResult<bool> File::try_lock() {
    if (::flock(descriptor(*this), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    return fail(IoError::last());
}

IoResult<> File::lock() {
    return check(uninterrupted([&] { return ::flock(descriptor(*this), LOCK_EX); }));
}

}  // namespace hl::platform
