/*
 * Decides whether a module uses its proper folder or the misplaced one, and moves the misplaced
 * one over when it wins. `migrate_misplaced_dir` asks `choose_module_dir`: a yes leads to a
 * migration under the lock, where the question is put again, and a no leads to `keep_target`,
 * which may leave a record from which recovery merges the losing history. Where both folders hold
 * the stored profile's database, `probe_history` ranks them. A comparison that cannot be made
 * favours the target. The marker of a migration or the record of a local win settles the choice
 * for later starts.
 */
#include "hl-server/misplaced_dir.h"

#include "hl-datastore/integrity.h"
#include "hl-datastore/orphaned_log.h"
#include "hl-platform/file_system.h"
#include "hl-server/dirs.h"
#include "hl-server/folder_entries.h"
#include "hl-server/profile.h"
#include "hl-server/recovery_sources.h"

// Lets the log and `outcome_text` print a rank as a pair: newest start, then number of events. A
// history without events shows as (none, 0).
template <>
struct fmt::formatter<hl::server::HistoryRank> : fmt::formatter<fmt::string_view> {
    auto format(const hl::server::HistoryRank& rank, fmt::format_context& context) const {
        const std::string newest = rank.newest_start ? std::to_string(*rank.newest_start) : "none";
        return fmt::format_to(context.out(), "({}, {})", newest, rank.event_count);
    }
};

namespace hl::server {
namespace {

namespace fs = std::filesystem;
namespace sqlite = datastore::sqlite;

// Gives the value or the error as text, for warnings in which either of two outcomes may have
// failed.
template <class T, class E>
std::string outcome_text(const Result<T, E>& outcome) {
    return outcome ? fmt::format("{}", *outcome) : fmt::format("error ({})", outcome.error());
}

// A path that is not there gives false; one that cannot be examined gives an error, so that it
// does not pass for missing.
platform::IoResult<bool> try_exists(const fs::path& path) {
    std::error_code error;
    const bool exists = fs::exists(path, error);
    HL_TRY(platform::io_result(error));
    return exists;
}

bool was_selected(const fs::path& target) {
    return platform::is_file(target / kSelectedMarkerName);
}

bool misplaced_ranks_higher(const fs::path& target, const fs::path& misplaced, std::string_view name) {
    const auto target_rank = probe_history(target / name);
    const auto misplaced_rank = probe_history(misplaced / name);
    // Both ranks must be known. Taking an unreadable history for an empty one would let the other
    // side win by default.
    if (!target_rank || !misplaced_rank) {
        kDirsLog.warn(
            "Cannot compare {} in {} and {}: target={}, misplaced={}; keeping Local, not treating unreadable "
            "history as empty",
            name, target, misplaced, outcome_text(target_rank), outcome_text(misplaced_rank));
        return false;
    }
    // Strictly higher, so with equal ranks, say (5, 10) on both sides, the target stays.
    const bool higher = *misplaced_rank > *target_rank;
    kDirsLog.info("choose_module_dir: {}: target rank={}, misplaced rank={}, choice={}", name, *target_rank,
                  *misplaced_rank, higher ? "Misplaced" : "Target");
    return higher;
}

bool misplaced_history_wins(const fs::path& target, const fs::path& misplaced) {
    const std::string_view name = database_file_name(stored_profile());
    const auto in_target = try_exists(target / name);
    const auto in_misplaced = try_exists(misplaced / name);
    if (!in_target || !in_misplaced) {
        kDirsLog.warn("Cannot locate {} in {} and {}: target={}, misplaced={}; keeping Local", name, target,
                      misplaced, outcome_text(in_target), outcome_text(in_misplaced));
        return false;
    }
    // A database found only in the misplaced folder wins without being opened, and one missing
    // there loses. The ranks are compared only when both exist.
    return *in_misplaced && (!*in_target || misplaced_ranks_higher(target, misplaced, name));
}

Result<> migrate_under_lock(const fs::path& target, const fs::path& misplaced, const FileCopier& copy) {
    HL_TRY_ASSIGN(const auto lock, acquire_migration_lock(target).map_error(&platform::IoError::text));
    // The first choice was made without the lock. Another process may have finished the migration
    // while this one waited, and its marker then turns the answer to no. Without this second look
    // the filled target would be migrated over again.
    if (!choose_module_dir(target, misplaced)) return fail("already migrated by another process");
    return migrate_folder(target, misplaced, copy).map_error(&platform::IoError::text);
}

platform::IoResult<> record_local_wins(const fs::path& target, const fs::path& misplaced) {
    HL_TRY_ASSIGN(const auto lock, acquire_migration_lock(target));
    const fs::path record = local_wins_record_path(target);
    // Checked under the lock, so of two processes only one writes the record, and an existing
    // record is never replaced.
    if (platform::path_exists(record)) return {};
    // Nothing has been moved, so the backups are the folders themselves. The local one equals the
    // chosen folder, which makes recovery pass over it and merge only the roaming one.
    return write_recovery_sources(record, {.chosen_database = target,
                                           .local_backup = target,
                                           .roaming_backup = misplaced,
                                           .roaming_original = misplaced});
}

void keep_target(const fs::path& target, const fs::path& misplaced) {
    const bool misplaced_has_database = has_database_file(misplaced);
    // A folder that a migration has filled gets no such record, even if a database turns up at the
    // misplaced path again.
    if (misplaced_has_database && has_database_file(target) && !was_selected(target)) {
        // A failure is only logged: the target is used all the same, and without a record the next
        // start compares and tries again.
        if (const auto recorded = record_local_wins(target, misplaced); !recorded) {
            kDirsLog.warn("Could not record history recovery sources: {}", recorded.error());
        }
    }
    // Logged at each start for as long as the misplaced folder holds anything, whether or not a
    // record exists.
    if (folder_has_entries(misplaced)) {
        kDirsLog.warn(
            "{} holds {}, likely from Horalog v0.14.0, which wrote to Roaming %APPDATA% by mistake. It is "
            "not used "
            "and was not migrated, because {} already has data of its own, which stays in use. Nothing was "
            "changed; see {}",
            misplaced, misplaced_has_database ? "a database (data recorded while running v0.14.0)" : "files",
            target, HL_DOCS_URL "/configuration");
    }
}

// The start refuses a log that holds writes beside a missing database, where it lies; a migration would set
// the log aside with the folder and serve the other copy without its writes. An empty file or one cut short
// beside such a log fails the comparison of histories instead.
bool log_without_database(const fs::path& target) {
    const fs::path database = target / database_file_name(stored_profile());
    return !platform::path_exists(database) && !datastore::refuse_orphaned_log(database);
}

}  // namespace

Result<HistoryRank> probe_history(const fs::path& database) {
    constexpr auto kMessage = &sqlite::Error::message;
    // Even a read would have SQLite throw away the log of an empty file.
    HL_TRY(datastore::refuse_orphaned_log(database));
    HL_TRY_ASSIGN(auto connection,
                  sqlite::Connection::open(database, sqlite::Access::ReadOnly).map_error(kMessage));
    HL_TRY_ASSIGN(const auto verdict, datastore::quick_check_verdict(connection).map_error(kMessage));
    // Damage is an error and not a low rank, so callers can tell a broken history from an empty
    // one.
    if (verdict != "ok") return fail("quick_check reported: {}", verdict);
    // Without events MAX gives NULL and COUNT gives 0, so `newest_start` stays unset and the probe
    // still succeeds.
    HL_TRY_ASSIGN(const auto row,
                  connection.query_row("SELECT MAX(starttime), COUNT(*) FROM events").map_error(kMessage));
    HistoryRank rank;
    HL_TRY(row.read_row(rank.newest_start, rank.event_count).map_error(kMessage));
    return rank;
}

bool choose_module_dir(const fs::path& target, const fs::path& misplaced) {
    // Comes first, because the checks below would see a target without a database and could choose
    // to migrate.
    if (log_without_database(target)) return false;
    if (!has_database_file(target)) {
        // A misplaced database wins over a target that has none, even if the target holds other
        // files. Without any database, the misplaced files move only when the target is empty.
        return has_database_file(misplaced) || (!folder_has_entries(target) && folder_has_entries(misplaced));
    }
    // Once settled, the choice stays, however many newer events are later written to the misplaced
    // database.
    const bool settled = was_selected(target) || platform::is_file(local_wins_record_path(target));
    return !settled && has_database_file(misplaced) && misplaced_history_wins(target, misplaced);
}

ResolvedDir migrate_misplaced_dir(const fs::path& target, const fs::path& misplaced, const FileCopier& copy) {
    if (!choose_module_dir(target, misplaced)) {
        keep_target(target, misplaced);
        return {target};
    }
    const auto migrated = migrate_under_lock(target, misplaced, copy);
    // The database is looked for after the move, so the second value tells whether the migration
    // brought one along.
    if (migrated) return {target, has_database_file(target)};

    // Asks once more after the failure. If another process has migrated meanwhile, the answer is
    // no and the target is used; otherwise the misplaced folder still wins and serves this run
    // from where it lies.
    const fs::path& in_use = choose_module_dir(target, misplaced) ? misplaced : target;
    kDirsLog.warn(
        "Could not migrate {} to {} ({}). Nothing was changed; using {} and retrying on next start if "
        "needed.",
        misplaced, target, migrated.error(), in_use);
    return {in_use};
}

}  // namespace hl::server
