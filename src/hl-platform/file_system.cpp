/*
 * Reads, writes, replaces, lists and removes whole files and folders on top of `File` and the
 * calls that each system implements for itself. Errors travel up through `HL_TRY`, which ends a
 * function at the failed step. An atomic write resolves links, fills a temporary sibling, syncs it
 * and only then renames it over the target; that order is what keeps a half-written file from
 * bearing the real name.
 */
#include "hl-platform/file_system.h"

#include <algorithm>
#include <array>

#include "hl-base/utf8.h"
#include "hl-platform/process.h"

namespace hl::platform {
namespace {

namespace fs = std::filesystem;

// Ends a loop of links, where each one leads to another for ever.
constexpr int kMaxLinks = 40;

// Takes the file by value so that it is closed before `replace_file` renames it.
IoResult<> fill_replacement(File file, const fs::path& own_path, const fs::path& replaced,
                            std::string_view bytes) {
    // Before the content, which may be a secret that the old file's permissions protect.
    if (path_exists(replaced)) HL_TRY(copy_permissions(replaced, own_path));
    HL_TRY(file.write_all(bytes));
    return file.sync();
}

}  // namespace

fs::path follow_links(fs::path path) {
    for (int followed = 0; followed < kMaxLinks && is_link(path); ++followed) {
        const auto target = read_link(path);
        if (!target) break;
        // A relative target counts from the link's own folder: `a/first` leading to `b/second`
        // becomes `a/b/second`. An absolute target replaces the whole path.
        path = path.parent_path() / *target;
    }
    return path;
}

IoResult<std::string> read_to_end(File& file) {
    std::string bytes;
    std::array<char, std::size_t{16} * 1024> buffer;
    for (;;) {
        HL_TRY_ASSIGN(const std::size_t count, file.read(buffer));
        if (count == 0) return bytes;
        bytes.append(buffer.data(), count);
    }
}

IoResult<std::string> read_text_to_end(File& file) {
    HL_TRY_ASSIGN(std::string text, read_to_end(file));
    // Checked as a whole, since a character may be split between two reads.
    if (!utf8::is_valid(text)) return fail(IoError::invalid_utf8());
    return text;
}

IoResult<std::string> read_file(const fs::path& path) {
    HL_TRY_ASSIGN(File file, File::open(path, OpenMode::Read));
    return read_to_end(file);
}

IoResult<std::string> read_text_file(const fs::path& path) {
    HL_TRY_ASSIGN(File file, File::open(path, OpenMode::Read));
    return read_text_to_end(file);
}

IoResult<> write_file(const fs::path& path, std::string_view bytes) {
    HL_TRY_ASSIGN(File file, File::open(path, OpenMode::Create));
    return file.write_all(bytes);
}

IoResult<> write_file_synced(const fs::path& path, std::string_view bytes, OpenMode mode) {
    HL_TRY_ASSIGN(File file, File::open(path, mode));
    HL_TRY(file.write_all(bytes));
    return file.sync();
}

IoResult<> sync_file(const fs::path& path) {
    HL_TRY_ASSIGN(File file, File::open(path, OpenMode::Update));
    return file.sync();
}

IoResult<> replace_file(const fs::path& path, std::string_view bytes, const fs::path& temporary) {
    HL_TRY_ASSIGN(File file, File::open(temporary, OpenMode::Create));
    auto outcome = fill_replacement(std::move(file), temporary, path, bytes);
    if (outcome) outcome = rename_path(temporary, path);
    // The first failure is the one to report, so that of the removal is dropped.
    if (!outcome) static_cast<void>(remove_file(temporary));
    return outcome;
}

IoResult<> write_file_atomic(const fs::path& path, std::string_view bytes) {
    const fs::path target = follow_links(path);
    const std::string temporary = fmt::format(".{}.tmp-{}", target.filename(), process_id());
    // Beside the target, because a rename works in one step only within a file system.
    return replace_file(target, bytes, target.parent_path() / path_from_utf8(temporary));
}

IoResult<> create_folders(const fs::path& path) {
    if (path.empty() || is_folder(path)) return {};
    auto created = create_folder(path);
    // With only `a` there, `a/b/c` fails as not found, the call for `a/b` creates that folder, and
    // the second attempt can succeed. A root has no relative path, which ends the recursion.
    if (!created && created.error().is_not_found() && path.has_relative_path()) {
        HL_TRY(create_folders(path.parent_path()));
        created = create_folder(path);
    }
    // Another process may have been quicker.
    if (!created && is_folder(path)) return {};
    return created;
}

IoResult<> remove_tree(const fs::path& path) {
    // Links come first because `is_folder` follows them, and the walk would then empty the folder
    // behind the link.
    if (is_link(path) || !is_folder(path)) {
        auto removed = remove_file(path);
        if (!removed && removed.error().is_not_found()) return {};
        return removed;
    }
    HL_TRY_ASSIGN(const auto entries, list_folder(path));
    for (const fs::path& entry : entries) HL_TRY(remove_tree(entry));
    std::error_code error;
    fs::remove(path, error);
    return io_result(error);
}

IoResult<std::vector<fs::path>> list_folder(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    // A failed step also ends the loop, and the check below then returns the error instead of a
    // partial list.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        entries.push_back(entry->path());
    }
    HL_TRY(io_result(error));
    std::ranges::sort(
        entries, {}, [](const fs::path& entry) -> const auto& { return entry.native(); });
    return entries;
}

bool path_exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

bool is_file(const fs::path& path) {
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

bool is_folder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

}  // namespace hl::platform
