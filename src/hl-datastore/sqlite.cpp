#include "hl-datastore/sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>

#include "hl-base/scope_exit.h"
#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-datastore/file_layer.h"
#include "hl-platform/file_system.h"
#include "hl-platform/path.h"

namespace hl::datastore::sqlite {
namespace {

// A copy goes in small steps with pauses, so that it never keeps a writer waiting for long.
constexpr int kPagesPerCopyStep = 128;
constexpr std::chrono::milliseconds kPauseBetweenCopySteps{10};
// Each of these has waited out the busy timeout already.
constexpr int kMostBlockedCopySteps = 10;
// In milliseconds, as SQLite's own handler pauses: most locks are held for a moment, and a connection of
// another process tells nobody when it lets go of one.
constexpr std::array<int, 12> kLockRetryPauses{1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
// Steps of SQLite's machine between two questions whether to cut a read short: some microseconds.
constexpr int kStepsBetweenReadCuts = 1000;

Error error_of_code(int code) {
    return {code, sqlite3_errstr(code)};
}

// A file that may grow no further, under a limit on the size of files, is a full disk to the writer too.
bool found_no_room(sqlite3* connection) {
    const std::error_code error(sqlite3_system_errno(connection), std::system_category());
    return error == std::errc::no_space_on_device || error == std::errc::file_too_large;
}

Error last_error(sqlite3* connection) {
    // Some writes that find the disk full, as of the index that the write-ahead log keeps in shared memory,
    // are told as a mere I/O error.
    if (sqlite3_errcode(connection) == SQLITE_IOERR && found_no_room(connection))
        return error_of_code(SQLITE_FULL);
    return {sqlite3_errcode(connection), utf8::lossy(sqlite3_errmsg(connection))};
}

int open_flags(Access access) {
    switch (access) {
        case Access::ReadOnly: return SQLITE_OPEN_READONLY;
        case Access::ReadOnlyUri: return SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        case Access::ReadWrite: return SQLITE_OPEN_READWRITE;
        case Access::Create: break;
    }
    return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
}

std::string_view type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        default: return "Null";
    }
}

const char* begin_statement(Transaction::Kind kind) {
    switch (kind) {
        case Transaction::Kind::Deferred: return "BEGIN DEFERRED";
        case Transaction::Kind::Immediate: return "BEGIN IMMEDIATE";
        case Transaction::Kind::Exclusive: break;
    }
    return "BEGIN EXCLUSIVE";
}

}  // namespace

// In place of SQLite's busy timeout, which only the time can end. Only the connection's own thread waits
// here; other threads reach it through `waits`.
struct Connection::LockWait {
    std::chrono::milliseconds timeout;
    StopPause* waits = nullptr;
    std::chrono::milliseconds waited{0};

    // Whether to try again. SQLite numbers the attempts of each wait from 0.
    static int on_busy(void* context, int attempts) {
        auto& wait = *static_cast<LockWait*>(context);
        if (attempts == 0) wait.waited = {};
        const std::size_t step = std::min(static_cast<std::size_t>(attempts), kLockRetryPauses.size() - 1);
        const auto pause =
            std::min(std::chrono::milliseconds(kLockRetryPauses[step]), wait.timeout - wait.waited);
        if (pause.count() <= 0) return 0;
        wait.waited += pause;
        if (wait.waits) return wait.waits->pause(pause) ? 1 : 0;
        std::this_thread::sleep_for(pause);
        return 1;
    }
};

// Asked by SQLite while a statement runs; 1 makes that fail with SQLITE_INTERRUPT.
struct Connection::ReadCut {
    sqlite3* connection;
    std::function<bool()> wanted;

    static int on_progress(void* context) {
        const auto& cut = *static_cast<ReadCut*>(context);
        return cut.wanted() && !is_writing(cut.connection) ? 1 : 0;
    }

    static bool is_writing(sqlite3* connection) {
        for (sqlite3_stmt* each = sqlite3_next_stmt(connection, nullptr); each != nullptr;
             each = sqlite3_next_stmt(connection, each)) {
            if (sqlite3_stmt_busy(each) != 0 && sqlite3_stmt_readonly(each) == 0) return true;
        }
        return false;
    }
};

Error Error::unreadable_value(std::string message) {
    return {SQLITE_MISMATCH, std::move(message)};
}

bool Error::is_constraint_violation() const {
    return code == SQLITE_CONSTRAINT;
}

bool Error::is_corruption() const {
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool Error::is_interruption() const {
    return code == SQLITE_INTERRUPT;
}

bool Error::is_busy() const {
    return code == SQLITE_BUSY;
}

std::string Error::diagnostic() const {
    return fmt::format("SqliteError({}, {})", code, quoted_text(message));
}

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Statement::~Statement() {
    if (!handle_) return;
    reset();
    sqlite3_clear_bindings(handle_.get());
    *home_ = std::move(handle_);
}

void Statement::reset() {
    sqlite3_reset(handle_.get());
    bound_ = 0;
    binding_failure_ = SQLITE_OK;
}

void Statement::bind_at(int index, std::int64_t value) {
    note_binding(sqlite3_bind_int64(handle_.get(), index, value));
}

void Statement::bind_at(int index, std::string_view text) {
    // A null pointer, which an empty view may hold, would bind NULL.
    note_binding(sqlite3_bind_text64(handle_.get(), index, text.empty() ? "" : text.data(), text.size(),
                                     SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bind_null(int index) {
    note_binding(sqlite3_bind_null(handle_.get(), index));
}

void Statement::note_binding(int code) {
    if (code != SQLITE_OK) binding_failure_ = code;
}

SqlResult<bool> Statement::step() {
    if (binding_failure_ != SQLITE_OK) return fail(error_of_code(binding_failure_));
    const int code = sqlite3_step(handle_.get());
    if (code != SQLITE_ROW && code != SQLITE_DONE) return fail(last_error(sqlite3_db_handle(handle_.get())));
    return code == SQLITE_ROW;
}

SqlResult<> Statement::step_to_row() {
    HL_TRY_ASSIGN(const bool found, step());
    if (!found) return fail(Error{SQLITE_DONE, "Query returned no rows"});
    return {};
}

SqlResult<> Statement::for_each_row(FunctionRef<SqlResult<>()> visit) {
    while (true) {
        HL_TRY_ASSIGN(const bool found, step());
        if (!found) return {};
        HL_TRY(visit());
    }
}

SqlResult<std::int64_t> Statement::run() {
    HL_TRY(step());
    return sqlite3_changes64(sqlite3_db_handle(handle_.get()));
}

bool Statement::is_null(int index) const {
    return sqlite3_column_type(handle_.get(), index) == SQLITE_NULL;
}

bool Statement::read(int index, std::int64_t& value) const {
    sqlite3_value* const column = sqlite3_column_value(handle_.get(), index);
    if (sqlite3_value_type(column) != SQLITE_INTEGER) return false;
    value = sqlite3_value_int64(column);
    return true;
}

bool Statement::read(int index, double& value) const {
    sqlite3_value* const column = sqlite3_column_value(handle_.get(), index);
    const int type = sqlite3_value_type(column);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return false;
    value = sqlite3_value_double(column);
    return true;
}

bool Statement::read(int index, RawText& text) const {
    sqlite3_value* const column = sqlite3_column_value(handle_.get(), index);
    if (sqlite3_value_type(column) != SQLITE_TEXT) return false;
    const auto* const bytes = reinterpret_cast<const char*>(sqlite3_value_text(column));
    if (bytes == nullptr) return false;
    text.bytes = {bytes, static_cast<std::size_t>(sqlite3_value_bytes(column))};
    return true;
}

bool Statement::read(int index, std::string& text) const {
    RawText raw;
    if (!read(index, raw) || !utf8::is_valid(raw.bytes)) return false;
    text = raw.bytes;
    return true;
}

Error Statement::column_error(int index) const {
    const char* const name = sqlite3_column_name(handle_.get(), index);
    RawText text;
    const std::string found =
        read(index, text) && !utf8::is_valid(text.bytes)
            ? "UTF-8"
            : fmt::format("type {}", type_name(sqlite3_column_type(handle_.get(), index)));
    return Error::unreadable_value(
        fmt::format("Invalid {} in column {}", found, name != nullptr ? name : "?"));
}

void Connection::Closer::operator()(sqlite3* connection) const {
    sqlite3_close_v2(connection);
}

SqlResult<> require_regular_file(const std::filesystem::path& path) {
    // SQLite would also take a pipe or a device under the name of the log or its index for one, answer writes
    // as committed and lose them, and delete it at the close.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::path name = path;
        name += suffix;
        if (platform::path_exists(name) && !platform::is_file(name)) {
            return fail(Error{SQLITE_CANTOPEN, fmt::format("not a regular file: {}", name)});
        }
    }
    return {};
}

SqlResult<Connection> Connection::open(const std::filesystem::path& path, Access access,
                                       std::chrono::milliseconds busy_timeout) {
    // SQLite would otherwise take a process-wide lock for every allocation, to count bytes that nobody reads.
    [[maybe_unused]] static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    use_own_file_layer();

    if (access != Access::ReadOnlyUri) HL_TRY(require_regular_file(path));
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(platform::path_bytes(path).c_str(), &handle,
                                     open_flags(access) | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection connection(handle, busy_timeout);  // there is one to close after a failure too
    if (code != SQLITE_OK) return fail(Error{code, fmt::format("{}: {}", last_error(handle), path)});
    sqlite3_busy_timeout(handle, static_cast<int>(busy_timeout.count()));
    return connection;
}

Connection::Connection(sqlite3* handle, std::chrono::milliseconds busy_timeout)
    : lock_wait_(std::make_unique<LockWait>(LockWait{.timeout = busy_timeout})), handle_(handle) {}

Connection::Connection(Connection&&) noexcept = default;
// The old handle goes first, as in the destructor: until then its busy handler points at its lock wait.
Connection& Connection::operator=(Connection&& other) noexcept {
    if (this == &other) return *this;
    statements_.clear();
    handle_.reset();
    handle_ = std::move(other.handle_);
    lock_wait_ = std::move(other.lock_wait_);
    read_cut_ = std::move(other.read_cut_);
    statements_ = std::move(other.statements_);
    return *this;
}
Connection::~Connection() = default;

SqlResult<Statement> Connection::prepare(std::string_view sql) {
    auto entry = statements_.find(sql);
    if (entry == statements_.end()) entry = statements_.emplace(sql, nullptr).first;
    Statement::Handle& home = entry->second;
    if (!home) {  // never compiled, or on loan
        sqlite3_stmt* compiled = nullptr;
        if (sqlite3_prepare_v3(handle_.get(), entry->first.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &compiled,
                               nullptr) != SQLITE_OK) {
            return fail(last_error(handle_.get()));
        }
        home.reset(compiled);
    }
    return Statement(std::move(home), home);
}

SqlResult<> Connection::execute_batch(const std::string& sql) {
    if (sqlite3_exec(handle_.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail(last_error(handle_.get()));
    }
    return {};
}

std::int64_t Connection::last_insert_row_id() const {
    return sqlite3_last_insert_rowid(handle_.get());
}

std::int64_t Connection::total_changes() const {
    return sqlite3_total_changes64(handle_.get());
}

bool Connection::in_transaction() const {
    return sqlite3_get_autocommit(handle_.get()) == 0;
}

bool Connection::is_read_only() const {
    return sqlite3_db_readonly(handle_.get(), "main") == 1;
}

SqlResult<> Connection::copy_into(Connection& destination) {
    sqlite3_backup* const backup =
        sqlite3_backup_init(destination.handle_.get(), "main", handle_.get(), "main");
    if (backup == nullptr) return fail(last_error(destination.handle_.get()));
    const ScopeExit finish([backup] { sqlite3_backup_finish(backup); });

    for (int blocked_steps = 0;; std::this_thread::sleep_for(kPauseBetweenCopySteps)) {
        const int code = sqlite3_backup_step(backup, kPagesPerCopyStep) & 0xFF;
        if (code == SQLITE_DONE) return {};
        const bool is_blocked = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        blocked_steps = is_blocked ? blocked_steps + 1 : 0;
        if (is_blocked ? blocked_steps == kMostBlockedCopySteps : code != SQLITE_OK) {
            return fail(error_of_code(code));
        }
    }
}

void Connection::interrupt() {
    sqlite3_interrupt(handle_.get());
}

void Connection::cut_reads_short_when(std::function<bool()> wanted) {
    read_cut_ = std::make_unique<ReadCut>(ReadCut{handle_.get(), std::move(wanted)});
    sqlite3_progress_handler(handle_.get(), kStepsBetweenReadCuts, &ReadCut::on_progress, read_cut_.get());
}

void Connection::give_up_waiting_on(StopPause* waits) {
    lock_wait_->waits = waits;
    sqlite3_busy_handler(handle_.get(), &LockWait::on_busy, lock_wait_.get());
}

std::chrono::milliseconds Connection::busy_timeout() const {
    return lock_wait_->timeout;
}

// SQLite's own timeout would put its handler in place of ours.
void Connection::set_busy_timeout(std::chrono::milliseconds timeout) {
    lock_wait_->timeout = timeout;
    sqlite3_busy_handler(handle_.get(), &LockWait::on_busy, lock_wait_.get());
}

SqlResult<Transaction> Transaction::begin(Connection& connection, Kind kind) {
    HL_TRY(connection.execute_batch(begin_statement(kind)));
    return Transaction(connection);
}

Transaction::~Transaction() {
    if (connection_ != nullptr && connection_->in_transaction()) {
        static_cast<void>(connection_->execute_batch("ROLLBACK"));
    }
}

SqlResult<> Transaction::commit() {
    HL_TRY(connection_->execute_batch("COMMIT"));
    connection_ = nullptr;
    return {};
}

}  // namespace hl::datastore::sqlite
