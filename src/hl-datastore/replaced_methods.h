// Copies of the method tables of SQLite's files with some methods replaced, for a file layer that changes a
// few calls and leaves the rest to the layer below.
#pragma once

#include <sqlite3.h>

#include <array>
#include <mutex>

namespace hl::datastore::sqlite {

// One set of replacements over each kind of file that SQLite opens. A file keeps its methods until it is
// closed, so a set lives as long as the process. Safe from any thread.
class ReplacedMethods {
public:
    using Replace = void (*)(sqlite3_io_methods& methods);
    explicit ReplacedMethods(Replace replace) : replace_(replace) {}

    // The copy of `original` with the replacements, made at its first use. SQLite has fewer kinds of files
    // than this holds; a new kind would get `original` itself, and go unchanged rather than unopened.
    [[nodiscard]] const sqlite3_io_methods* over(const sqlite3_io_methods* original);

    // The methods that `file` had before they were replaced here; its own where they were not. Only the copy
    // that the file has now is known: a layer over this one that copies a file's methods in turn must not
    // have SQLite call a method replaced here through its copy, which could then find nothing below it.
    [[nodiscard]] const sqlite3_io_methods* original_of(const sqlite3_file* file) const;

private:
    struct Copy {
        const sqlite3_io_methods* original = nullptr;
        sqlite3_io_methods replaced{};
    };

    Replace replace_;
    std::array<Copy, 8> copies_{};
    std::mutex mutex_;
};

}  // namespace hl::datastore::sqlite
