// SQLite with owners and results. A connection and its statements are used by one thread at a time.
//
//     HL_TRY_ASSIGN(auto db, sqlite::Connection::open(path, sqlite::Access::ReadOnly));
//     HL_TRY_ASSIGN(auto count, db.query_value<std::int64_t>("SELECT count(*) FROM events WHERE id > ?1",
//     id));
//
// A parameter is an integer, a text, or an optional of either. A column is read as `std::int64_t`, `double`,
// `std::string`, or an optional of these where NULL is allowed; a value of another type is an error.
#pragma once

#include <fmt/core.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "hl-base/function_ref.h"
#include "hl-base/result.h"
#include "hl-base/stop_pause.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hl::datastore::sqlite {

// Formats as its message.
struct Error {
    int code = 0;  // SQLite's primary result code
    std::string message;

    // For a column whose content the reader of a row cannot use.
    [[nodiscard]] static Error unreadable_value(std::string message);

    [[nodiscard]] bool is_constraint_violation() const;
    // The file is damaged or is no database.
    [[nodiscard]] bool is_corruption() const;
    [[nodiscard]] bool is_interruption() const;
    // Another connection holds a lock that this one needs.
    [[nodiscard]] bool is_busy() const;

    // `SqliteError(11, "database disk image is malformed")`
    [[nodiscard]] std::string diagnostic() const;
};

template <class T = void>
using SqlResult = Result<T, Error>;

// A prepared statement on loan from its connection, which it must not outlive.
class Statement {
public:
    Statement(Statement&&) noexcept = default;
    ~Statement();

    // Starts over with these parameters, which are copied. The next step reports a failure to bind them.
    template <class... Params>
    Statement& bind(const Params&... params) {
        reset();
        return bind_more(params...);
    }
    // Goes on with the parameters after those bound so far.
    template <class... Params>
    Statement& bind_more(const Params&... params) {
        (bind_at(++bound_, params), ...);
        return *this;
    }

    // Moves to the next row; false after the last.
    [[nodiscard]] SqlResult<bool> step();
    // The same for a row that must be there.
    [[nodiscard]] SqlResult<> step_to_row();
    // Steps through all rows and calls `visit` on each, until either fails.
    [[nodiscard]] SqlResult<> for_each_row(FunctionRef<SqlResult<>()> visit);
    // Runs an INSERT, UPDATE or DELETE and gives the number of rows that it changed.
    [[nodiscard]] SqlResult<std::int64_t> run();

    // Reads the row's first columns into the variables.
    template <class... Columns>
    [[nodiscard]] SqlResult<> read_row(Columns&... columns) const {
        int index = 0;
        if ((read(index++, columns) && ...)) return {};
        return fail(column_error(index - 1));
    }

    // A text column as it lies in the row, unchecked for UTF-8; it lasts until the next step.
    struct RawText {
        std::string_view bytes;
    };

private:
    friend class Connection;
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Handle = std::unique_ptr<sqlite3_stmt, Finalizer>;

    Statement(Handle handle, Handle& home) : handle_(std::move(handle)), home_(&home) {}

    void reset();
    void bind_at(int index, std::int64_t value);
    void bind_at(int index, std::string_view text);
    void bind_null(int index);
    template <class T>
    void bind_at(int index, const std::optional<T>& optional) {
        optional ? bind_at(index, *optional) : bind_null(index);
    }
    void note_binding(int code);

    [[nodiscard]] bool is_null(int index) const;
    [[nodiscard]] bool read(int index, std::int64_t& value) const;
    [[nodiscard]] bool read(int index, double& value) const;
    [[nodiscard]] bool read(int index, RawText& text) const;
    [[nodiscard]] bool read(int index, std::string& text) const;
    template <class T>
    [[nodiscard]] bool read(int index, std::optional<T>& optional) const {
        optional.reset();
        return is_null(index) || read(index, optional.emplace());
    }
    [[nodiscard]] Error column_error(int index) const;

    Handle handle_;
    Handle* home_;  // its place in the connection's cache
    int bound_ = 0;
    int binding_failure_ = 0;
};

// Fails with SQLITE_CANTOPEN and "not a regular file: <path>" where something else, such as a folder or a
// named pipe, stands under the name, or under the name of its log, the log's index or its journal: SQLite
// would refuse the file without saying why, a pipe would hold its open for good, and a log that is no file
// would take writes that are then lost. Every open of a plain path makes this check.
[[nodiscard]] SqlResult<> require_regular_file(const std::filesystem::path& path);

enum class Access {
    ReadOnly,
    ReadOnlyUri,  // the path is a "file:" URI
    ReadWrite,    // of a file that exists
    Create,       // the file is created when it is missing
};

class Connection {
public:
    // `busy_timeout` is how long a statement waits for a lock that is held elsewhere. With `Create`, the path
    // ":memory:" gives a database in memory and the empty path a temporary one on disk.
    [[nodiscard]] static SqlResult<Connection> open(
        const std::filesystem::path& path, Access access,
        std::chrono::milliseconds busy_timeout = std::chrono::seconds(5));

    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    ~Connection();

    // Each text is compiled once and kept, so values belong into parameters.
    [[nodiscard]] SqlResult<Statement> prepare(std::string_view sql);

    // Runs any number of statements without parameters, and drops their rows.
    [[nodiscard]] SqlResult<> execute_batch(const std::string& sql);

    // Runs an INSERT, UPDATE or DELETE and gives the number of rows that it changed.
    template <class... Params>
    [[nodiscard]] SqlResult<std::int64_t> execute(std::string_view sql, const Params&... params) {
        HL_TRY_ASSIGN(Statement statement, prepare(sql));
        return statement.bind(params...).run();
    }

    // A query that stands on its first row, ready for `read_row`. It is an error when there is none.
    template <class... Params>
    [[nodiscard]] SqlResult<Statement> query_row(std::string_view sql, const Params&... params) {
        HL_TRY_ASSIGN(Statement statement, prepare(sql));
        HL_TRY(statement.bind(params...).step_to_row());
        return statement;
    }

    // The first column of that row.
    template <class T, class... Params>
    [[nodiscard]] SqlResult<T> query_value(std::string_view sql, const Params&... params) {
        HL_TRY_ASSIGN(const Statement row, query_row(sql, params...));
        T value{};
        HL_TRY(row.read_row(value));
        return value;
    }

    // The same, but none when there is no row.
    template <class T, class... Params>
    [[nodiscard]] SqlResult<std::optional<T>> query_optional(std::string_view sql, const Params&... params) {
        HL_TRY_ASSIGN(Statement statement, prepare(sql));
        HL_TRY_ASSIGN(const bool found, statement.bind(params...).step());
        std::optional<T> value;
        if (found) HL_TRY(statement.read_row(value.emplace()));
        return value;
    }

    [[nodiscard]] std::int64_t last_insert_row_id() const;
    // The rows that its INSERT, UPDATE and DELETE statements have changed since it was opened.
    [[nodiscard]] std::int64_t total_changes() const;
    // SQLite ends a transaction by itself after some failures, a full disk among them.
    [[nodiscard]] bool in_transaction() const;
    // SQLite opens a file that it may not write for reading only, and says nothing until the first write.
    [[nodiscard]] bool is_read_only() const;

    // Replaces all that `destination` holds by a consistent copy, while others may go on writing the source.
    [[nodiscard]] SqlResult<> copy_into(Connection& destination);

    // Makes the running statement fail. Any thread may call this.
    void interrupt();

    // Until the next call, `wanted` is asked now and then while a statement runs, on the thread that runs it.
    // When it says so, a statement that only reads fails as interrupted and leaves the transaction as it was.
    // One that writes goes on to its end: cut short inside a transaction, it would roll back all of it.
    void cut_reads_short_when(std::function<bool()> wanted);

    // Until the next call, a wait for a lock that is held elsewhere pauses through `waits`, and ends as
    // soon as a stop is requested there, from any thread; its statement then fails as if the busy timeout had
    // run out. None: the wait lasts the busy timeout. From the first call on, the connection pauses between
    // its attempts on its own, not through SQLite's sleep.
    void give_up_waiting_on(StopPause* waits);

    // How long a statement waits for a lock that is held elsewhere; at first the one that `open` was given.
    [[nodiscard]] std::chrono::milliseconds busy_timeout() const;
    void set_busy_timeout(std::chrono::milliseconds timeout);

private:
    struct Closer {
        void operator()(sqlite3* connection) const;
    };
    struct LockWait;
    struct ReadCut;

    Connection(sqlite3* handle, std::chrono::milliseconds busy_timeout);

    std::unique_ptr<LockWait> lock_wait_;  // where it stays while the connection moves
    std::unique_ptr<ReadCut> read_cut_;    // the same
    std::unique_ptr<sqlite3, Closer> handle_;
    std::map<std::string, Statement::Handle, std::less<>> statements_;
};

// Rolls back unless it is committed. The connection must stay where it is meanwhile.
class [[nodiscard]] Transaction {
public:
    // When the write lock is taken: at the first write, or at once; `Exclusive` may keep readers out too.
    enum class Kind { Deferred, Immediate, Exclusive };

    [[nodiscard]] static SqlResult<Transaction> begin(Connection& connection, Kind kind);

    Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
    ~Transaction();

    [[nodiscard]] SqlResult<> commit();

private:
    explicit Transaction(Connection& connection) : connection_(&connection) {}

    Connection* connection_;  // null once committed
};

}  // namespace hl::datastore::sqlite

template <>
struct fmt::formatter<hl::datastore::sqlite::Error> : fmt::formatter<fmt::string_view> {
    auto format(const hl::datastore::sqlite::Error& error, fmt::format_context& context) const {
        return fmt::formatter<fmt::string_view>::format(error.message, context);
    }
};
