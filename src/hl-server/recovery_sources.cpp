/*
 * Writes recovery records as JSON files, reads them back and finds them beside the folder they
 * belong to. Paths are stored as UTF-8 text, so reading goes through StoredSources before it makes
 * paths again. A record is written under a temporary name first, and listing skips such names.
 */
#include "hl-server/recovery_sources.h"

#include "hl-base/crypto.h"
#include "hl-base/json_reader.h"
#include "hl-base/json_writer.h"
#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-platform/file_system.h"
#include "hl-server/folder_entries.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryInfix = ".tmp-";

// The record as its file has it.
struct StoredSources {
    std::string chosen_database;
    std::string local_backup;
    std::string roaming_backup;
    std::optional<std::string> roaming_original;
};

// A file without roaming_original is accepted and leaves it empty; the other three members are
// required.
bool read(record::Source& in, StoredSources& stored) {
    return read_record(in, "RecoverySources", record::required("chosen_database", stored.chosen_database),
                       record::required("local_backup", stored.local_backup),
                       record::required("roaming_backup", stored.roaming_backup),
                       record::defaulted("roaming_original", stored.roaming_original));
}

void write(json::Writer& out, const RecoverySources& sources) {
    using platform::path_bytes;
    const auto& original = sources.roaming_original;
    out.begin_object()
        .member("chosen_database", path_bytes(sources.chosen_database))
        .member("local_backup", path_bytes(sources.local_backup))
        .member("roaming_backup", path_bytes(sources.roaming_backup))
        .member("roaming_original", original ? std::optional(path_bytes(*original)) : std::nullopt)
        .end_object();
}

}  // namespace

fs::path local_wins_record_path(const fs::path& folder) {
    return sibling_path(folder, fmt::format("{}local-wins", kRecoveryRecordInfix));
}

platform::IoResult<std::vector<fs::path>> list_recovery_records(const fs::path& folder) {
    HL_TRY_ASSIGN(auto records, platform::list_folder(folder.parent_path()));
    // For a folder `server` the prefix is `server.recovery-pending-`, which cuts the listing of
    // the parent down to this folder's records.
    const std::string prefix = own_name(sibling_path(folder, kRecoveryRecordInfix));
    std::erase_if(records, [&](const fs::path& entry) {
        const std::string name = own_name(entry);
        return !name.starts_with(prefix) || contains(name, kTemporaryInfix);
    });
    return records;
}

Result<RecoverySources> read_recovery_sources(const fs::path& path) {
    using platform::path_from_utf8;
    HL_TRY_ASSIGN(const auto text, platform::read_text_file(path).map_error(&platform::IoError::text));
    HL_TRY_ASSIGN(const auto stored, json::from_text<StoredSources>(text).map_error(&json::Error::text));
    RecoverySources sources{path_from_utf8(stored.chosen_database), path_from_utf8(stored.local_backup),
                            path_from_utf8(stored.roaming_backup)};
    if (stored.roaming_original) sources.roaming_original = path_from_utf8(*stored.roaming_original);
    return sources;
}

platform::IoResult<> write_recovery_sources(const fs::path& path, const RecoverySources& sources) {
    const std::string text = json::to_text(sources, write, json::Style::Pretty);
    // Checked before a file is touched, so a path that JSON cannot carry leaves nothing behind.
    if (!utf8::is_valid(text)) {
        return fail(
            platform::IoError(std::errc::illegal_byte_sequence, "path contains invalid UTF-8 characters"));
    }
    // replace_extension cuts at the last dot: `server.recovery-pending-local-wins` gives
    // `server.tmp-` and the UUID, in the same folder. A record with a later dot in its name would
    // keep the record prefix, which is why the listing also looks for the infix.
    const auto temporary =
        fs::path(path).replace_extension(fmt::format("{}{}", kTemporaryInfix, random_uuid()));
    HL_TRY(platform::replace_file(path, text, temporary));
    return platform::sync_file(path);
}

}  // namespace hl::server
