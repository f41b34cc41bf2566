#include "hl-server/folder_migration.h"

#include "hl-base/crypto.h"
#include "hl-base/scope_exit.h"
#include "hl-datastore/integrity.h"
#include "hl-platform/file_system.h"
#include "hl-platform/local_time.h"
#include "hl-server/database_lock.h"
#include "hl-server/folder_entries.h"
#include "hl-server/recovery_sources.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;
using platform::File;
using platform::IoResult;

template <class... Args>
tl::unexpected<platform::IoError> refuse(fmt::format_string<Args...> format, Args&&... args) {
    return fail(platform::IoError(std::errc::io_error, fmt::format(format, std::forward<Args>(args)...)));
}

// Short only at the end of the file.
IoResult<std::string> read_chunk(File& file) {
    std::string chunk(std::size_t{64} * 1024, '\0');
    std::size_t size = 0;
    while (size < chunk.size()) {
        HL_TRY_ASSIGN(const std::size_t count, file.read(std::span(chunk).subspan(size)));
        if (count == 0) break;
        size += count;
    }
    chunk.resize(size);
    return chunk;
}

IoResult<> verify_copy(const fs::path& from, const fs::path& to) {
    HL_TRY_ASSIGN(File original, File::open(from, platform::OpenMode::Read));
    HL_TRY_ASSIGN(File copy, File::open(to, platform::OpenMode::Read));
    while (true) {
        HL_TRY_ASSIGN(const std::string expected, read_chunk(original));
        HL_TRY_ASSIGN(const std::string found, read_chunk(copy));
        if (found != expected) return refuse("{} changed or was not copied faithfully", from);
        if (expected.empty()) return {};
    }
}

IoResult<> copy_tree_verified(const fs::path& source, const fs::path& destination, const FileCopier& copy) {
    HL_TRY(platform::create_folders(destination));
    HL_TRY_ASSIGN(const auto entries, platform::list_folder(source));
    for (const fs::path& from : entries) {
        const fs::path to = destination / from.filename();
        if (platform::is_link(from)) return refuse("{} is not a regular file or dir", from);
        if (platform::is_folder(from)) {
            HL_TRY(copy_tree_verified(from, to, copy));
        } else {
            HL_TRY(copy(from, to));
            HL_TRY(verify_copy(from, to));
        }
    }
    return {};
}

IoResult<> check_databases(const fs::path& folder) {
    for (const fs::path& file : database_files(folder)) {
        if (const auto sound = datastore::check_database_file(file); !sound)
            return refuse("{}", sound.error());
    }
    return {};
}

// Whatever the target holds goes to `aside` first, and comes back when the swap fails.
IoResult<> swap_in(const fs::path& staging, const fs::path& target, const fs::path& aside) {
    std::error_code not_empty;
    const bool was_empty_folder =
        platform::is_folder(target) && !platform::is_link(target) && fs::remove(target, not_empty);
    const bool set_aside = !was_empty_folder && platform::path_exists(target);
    if (set_aside) {
        HL_TRY(platform::rename_path(target, aside));
        kDirsLog.warn("Moved existing {} aside to {}", target, aside);
    }
    const auto swapped = platform::rename_path(staging, target);
    if (!swapped && set_aside) static_cast<void>(platform::rename_path(aside, target));
    return swapped;
}

void retire_original(const fs::path& misplaced, const fs::path& target, const fs::path& retired) {
    if (const auto renamed = platform::rename_path(misplaced, retired)) {
        kDirsLog.info("Migrated {} (written by Horalog v0.14.0) to {}; the original is kept at {}", misplaced,
                      target, retired);
    } else {
        kDirsLog.warn(
            "Migrated {} (written by Horalog v0.14.0) to {}, but could not rename the original to {}: {}. "
            "It is no longer used.",
            misplaced, target, retired, renamed.error());
    }
}

}  // namespace

IoResult<> plain_file_copy(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from, to, error);
    return platform::io_result(error);
}

std::string migration_stamp() {
    return fmt::format("{}-{}", platform::format_local_time("%Y%m%d-%H%M%S"), random_uuid());
}

fs::path unique_sibling_path(const fs::path& path, std::string_view prefix, std::string_view suffix) {
    const fs::path wanted = sibling_path(path, fmt::format("{}{}", prefix, suffix));
    fs::path candidate = wanted;
    for (int counter = 2; platform::path_exists(candidate); ++counter) {
        candidate = sibling_path(wanted, fmt::format("-{}", counter));
    }
    return candidate;
}

IoResult<File> acquire_migration_lock(const fs::path& folder) {
    HL_TRY(platform::create_folders(folder.parent_path()));
    HL_TRY_ASSIGN(File file,
                  File::open(sibling_path(folder, ".migration-lock"), platform::OpenMode::OpenOrCreate));
    HL_TRY_ASSIGN(const bool locked, file.try_lock());
    if (!locked) {
        kDirsLog.info("Waiting for another process to finish migrating {}", folder);
        HL_TRY(file.lock());
    }
    return file;
}

IoResult<> migrate_folder(const fs::path& target, const fs::path& misplaced, const FileCopier& copy) {
    if (!target.has_parent_path()) return refuse("{} has no parent", target);
    const std::string stamp = migration_stamp();
    const fs::path staging = unique_sibling_path(target, kStagingInfix, random_uuid());
    const ScopeExit remove_unused_staging([&] { static_cast<void>(platform::remove_tree(staging)); });

    // A running server's database stays where it is, and no server starts on one while it is copied.
    HL_TRY_ASSIGN(auto moved_databases, lock_databases_in(misplaced));
    HL_TRY_ASSIGN(auto databases_set_aside, lock_databases_in(target));

    const bool had_database = has_database_file(target);
    HL_TRY(copy_tree_verified(misplaced, staging, copy));
    HL_TRY(check_databases(staging));
    if (!had_database && has_database_file(target)) return refuse("{} got a database meanwhile", target);

    // The record comes before the swap, so that a crash in between cannot orphan the history that is set
    // aside.
    const RecoverySources sources{.chosen_database = target,
                                  .local_backup = unique_sibling_path(target, kPreMigrationInfix, stamp),
                                  .roaming_backup = unique_sibling_path(misplaced, kMigratedInfix, stamp),
                                  .roaming_original = misplaced};
    HL_TRY(write_recovery_sources(unique_sibling_path(target, kRecoveryRecordInfix, migration_stamp()),
                                  sources));
    HL_TRY(platform::write_file_synced(staging / kSelectedMarkerName, ""));
    // The lock files beside the databases lie in the folders that are renamed now, which Windows refuses
    // while a file in them is open. A server that starts meanwhile sees the folders as this migration saw
    // them, so it chooses to migrate too, and waits for the migration lock; one that reaches a database by
    // another name meets the locks of the identities, which lie elsewhere and are held until the renames are
    // done.
    moved_databases.names.clear();
    databases_set_aside.names.clear();
    HL_TRY(swap_in(staging, target, sources.local_backup));
    retire_original(misplaced, target, sources.roaming_backup);
    return {};
}

}  // namespace hl::server
