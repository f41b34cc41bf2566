/*
 * Runs SQLite's quick_check over a database file, either at once for a caller that needs a verdict
 * or on a background thread that logs the outcome. `check_database_file` looks at the file header
 * first and then asks for a one-line verdict. The background route goes from
 * `start_background_check` through `check_and_log` to `run_quick_check`, which collects several
 * problems and can be interrupted through a stop token.
 */
#include "hl-datastore/integrity.h"

#include <fmt/format.h>

#include <array>
#include <system_error>

#include "hl-base/number.h"
#include "hl-datastore/log_targets.h"
#include "hl-platform/file.h"
#include "hl-platform/path.h"
#include "hl-platform/thread_name.h"

namespace hl::datastore {
namespace {

bool has_sqlite_header(const std::filesystem::path& path) {
    // The array takes in the terminating NUL, so 16 bytes are compared; a file of just the 15
    // visible characters fails the size test below.
    constexpr auto kHeader = std::to_array("SQLite format 3");
    auto file = platform::File::open(path, platform::OpenMode::Read);
    std::array<char, kHeader.size()> start{};
    return file && file->read(start) == start.size() && start == kHeader;
}

sqlite::SqlResult<std::vector<std::string>> quick_check_lines(const std::filesystem::path& path,
                                                              const std::stop_token& stop) {
    HL_TRY_ASSIGN(auto connection, sqlite::Connection::open(path, sqlite::Access::ReadOnly));
    HL_TRY_ASSIGN(auto rows, connection.prepare("PRAGMA quick_check(20)"));
    // Declared after the connection and the statement, so it is destroyed before them. Its
    // destructor waits for a callback that is running, so `interrupt` cannot reach a closed
    // connection.
    const std::stop_callback on_stop(stop, [&] { connection.interrupt(); });
    std::vector<std::string> lines;
    HL_TRY(rows.for_each_row([&] { return rows.read_row(lines.emplace_back()); }));
    return lines;
}

// In the largest unit that it reaches: "1.5s", "12.0345ms".
std::string elapsed_text(std::chrono::nanoseconds elapsed) {
    struct Unit {
        std::string_view name;
        double nanos;
    };
    const auto nanos = static_cast<double>(elapsed.count());
    // The units run from large to small, so the first match is the largest: 12034500 fails 1e9,
    // reaches 1e6 and gives 12.0345ms, while 999 falls through to 999ns.
    for (const Unit unit : {Unit{"s", 1e9}, Unit{"ms", 1e6}, Unit{"µs", 1e3}}) {
        if (nanos >= unit.nanos)
            return fmt::format("{}{}", format_double_plain(nanos / unit.nanos), unit.name);
    }
    return fmt::format("{}ns", elapsed.count());
}

void check_and_log(const std::stop_token& stop, const std::filesystem::path& path) {
    platform::set_thread_name("hl-datastore-quick-check");
    const auto began = std::chrono::steady_clock::now();
    const auto problems = run_quick_check(path, stop);
    if (!problems) {
        if (problems.error().is_interruption()) return;
        kWorkerLog.warn("Could not run database integrity check on {}: {}", path, problems.error());
    } else if (problems->empty()) {
        kWorkerLog.info("Database integrity check (quick_check) passed in {}",
                        elapsed_text(std::chrono::steady_clock::now() - began));
    } else {
        kWorkerLog.error(
            "Database integrity check FAILED for {}: {}. Horalog may be slow or lose data. Stop hl-server, "
            "back up "
            "the file, then recover it with `sqlite3 <db> .recover | sqlite3 <new db>` "
            "(https://www.sqlite.org/recovery.html) or restore a backup.",
            path, fmt::join(*problems, "; "));
    }
}

}  // namespace

Result<bool> check_database_file(const std::filesystem::path& path) {
    // Comes before SQLite opens the path, so a missing, short or foreign file gives false, and an
    // error is left for files that claim to be a database.
    if (!has_sqlite_header(path)) return false;
    auto connection = sqlite::Connection::open(path, sqlite::Access::ReadWrite, std::chrono::milliseconds(0));
    if (!connection) return fail("could not open {}: {}", path, connection.error());
    const auto verdict = quick_check_verdict(*connection);
    if (!verdict) return fail("quick_check failed on {}: {}", path, verdict.error());
    if (*verdict != "ok") return fail("quick_check on {} reported: {}", path, *verdict);
    return true;
}

sqlite::SqlResult<std::string> quick_check_verdict(sqlite::Connection& connection) {
    return connection.query_value<std::string>("PRAGMA quick_check");
}

sqlite::SqlResult<std::vector<std::string>> run_quick_check(const std::filesystem::path& path,
                                                            const std::stop_token& stop) {
    auto lines = quick_check_lines(path, stop);
    // Damage can stop the check itself with an error. That counts as one problem found, while
    // other errors, such as a failed open or an interruption, stay errors and say nothing about
    // the file's state.
    if (!lines && lines.error().is_corruption()) return std::vector{lines.error().message};
    if (lines && lines->size() == 1 && lines->front() == "ok") lines->clear();
    return lines;
}

std::jthread start_background_check(std::filesystem::path path) {
    try {
        // A jthread passes its own stop token ahead of the given arguments, hence the parameter
        // order of `check_and_log`. Destroying the returned thread requests a stop and joins,
        // which interrupts a check still under way.
        return std::jthread(check_and_log, std::move(path));
    } catch (const std::system_error& error) {
        kWorkerLog.warn("Could not start database integrity check thread: {}",
                        platform::IoError(error.code()));
        return {};
    }
}

}  // namespace hl::datastore
