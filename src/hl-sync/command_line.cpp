/*
 * Describes the command line of hl-sync as a tree of commands and options and parses arguments
 * into an Opts. Each option has a reader bound by reference to one field of that Opts, and
 * choosing a subcommand other than daemon sets opts.command through on_chosen. parse_opts
 * therefore creates the Opts first, builds the tree around it and lets the parser fill it in. The
 * tree must not be used once that object is gone.
 */
#include "hl-sync/command_line.h"

#include <algorithm>

#include "hl-base/text.h"
#include "hl-sync/settings/locations.h"

namespace hl::sync {
namespace {

using program::Command;
using program::flag_into;
using program::Option;
using program::OptionReader;
using program::path_into;

// The returned reader refers to the caller's list itself and not to this function's parameter, so
// it stays valid for as long as that list does.
OptionReader names_into(NameList& target) {
    return [&target](std::string_view value) -> Result<> {
        // Creating the list before looking at the pieces keeps an option that was not given, with
        // no list, apart from one given as `,`, with an empty list. A repeated option adds to the
        // list: "a, b" and then "c" give a, b and c. Duplicates are kept.
        if (!target) target.emplace();
        for (const std::string_view piece : split(value, ",")) {
            if (const std::string_view name = trim(piece); !name.empty()) target->emplace_back(name);
        }
        return {};
    };
}

OptionReader date_into(std::optional<Timestamp>& target) {
    return [&target](std::string_view value) -> Result<> {
        // A text that parse_date refuses ends the reader here, with that error as its result.
        HL_TRY_ASSIGN(target, parse_date(value));
        return {};
    };
}

OptionReader mode_into(std::optional<SyncMode>& target) {
    return [&target](std::string_view name) -> Result<> {
        // The position of the name becomes the value of the enum, so kSyncModeNames must list the
        // modes in the order of SyncMode, counting from zero. A name that is not in the list is
        // not caught here; that is left to the possible_values of the option.
        target = static_cast<SyncMode>(std::ranges::find(kSyncModeNames, name) - kSyncModeNames.begin());
        return {};
    };
}

// Shared by daemon and sync, which both fill the same opts.pass. Only the help for the mode
// differs, as the two commands explain a missing mode differently; in either case pass.mode is
// simply left untouched, and the default is applied by whoever reads it.
std::vector<Option> pass_options(PassOptions& pass, std::string_view mode_help) {
    return {
        {.name = "start-date",
         .value_name = "START_DATE",
         .help = "Date to start syncing from. If not specified, start from beginning. Format: YYYY-MM-DD",
         .read = date_into(pass.start_date)},
        {.name = "buckets",
         .value_name = "BUCKETS",
         .help = "Specify buckets to sync using a comma-separated list. By default, all buckets are synced",
         .read = names_into(pass.buckets),
         .repeatable = true},
        {.name = "mode",
         .value_name = "MODE",
         .help = mode_help,
         .read = mode_into(pass.mode),
         .possible_values = {kSyncModeNames.begin(), kSyncModeNames.end()}},
        {.name = "sync-db",
         .value_name = "SYNC_DB",
         .help = "Full path to sync db file Useful for syncing buckets from a specific db file in the sync "
                 "directory. Must be a valid absolute path to a file in the sync directory",
         .read = path_into(pass.sync_db),
         .is_path = true},
    };
}

// Has no on_chosen, so choosing it leaves opts.command at the value that Opts starts with. A
// change of that initial value would change what this command runs.
Command daemon_command(Opts& opts) {
    return {.name = "daemon",
            .about = "Daemon subcommand Starts hl-sync as a daemon, which will sync every 5 minutes",
            .options = pass_options(
                opts.pass, R"(Mode to sync in. Can be "push", "pull", or "both". If not given, follows )"
                           "hl-sync's own config.toml: push-only unless `pull = true` is set there")};
}

Command sync_command(Opts& opts) {
    std::vector<Option> options = pass_options(
        opts.pass,
        R"(Mode to sync in. Can be "push", "pull", or "both". Defaults to "both". Implies advanced )"
        "sync mode (see below), since the simple host-based sync mode always does both");
    // This `host` belongs to the subcommand and fills pull_hosts, the peers to pull from. The
    // program's own option of the same name fills opts.host, the server to connect to. It is
    // inserted at the front so that it comes before the shared options.
    options.insert(
        options.begin(),
        {.name = "host",
         .value_name = "HOST",
         .help = "Host(s) to pull from, comma separated. Will pull from all hosts if not specified",
         .read = names_into(opts.pull_hosts),
         .repeatable = true});
    return {
        .name = "sync",
        .about = "Sync subcommand",
        .long_about =
            "Sync subcommand\n\n"
            "Syncs data between local hl-server and sync directory. First pulls remote buckets from the sync "
            "directory to the local hl-server. Then pushes local buckets from the hl-server to the local "
            "sync "
            "directory.",
        .options = std::move(options),
        .on_chosen = [&opts] { opts.command = Commands::Sync; }};
}

// Takes no options of its own; it only records which command was chosen.
Command list_command(Opts& opts) {
    return {.name = "list", .about = "List buckets and their sync status", .on_chosen = [&opts] {
                opts.command = Commands::List;
            }};
}

// `dry-run` names clean-legacy in `needs`, since without a deletion there is nothing to try out.
// It sets the same opts.dry_run as the option of dedupe, so the field has to be read together with
// opts.command.
Command status_command(Opts& opts) {
    return {
        .name = "status",
        .about = "Doctor: classify every entry in the sync folder and say why pull is empty",
        .long_about =
            "Doctor: classify every entry in the sync folder and say why pull is empty.\n\n"
            "3-level peers come from the same `RemoteDb` walker `pull_all` uses; 2-level leftovers and "
            "unrecognised "
            "entries sit on top of that list. Also prints the last persisted `SyncReport` (what the previous "
            "pass "
            "did). Does not create staging files.",
        .options =
            {{.name = "clean-legacy",
              .help = "After the report, delete re-exported `-synced-from-` buckets from this device's own "
                      "staging databases (leftovers from older versions; every reader already ignores them). "
                      "Peers' files are never touched. The deletion replicates to every device sharing the "
                      "sync folder",
              .read = flag_into(opts.clean_legacy)},
             {.name = "dry-run",
              .help = "With --clean-legacy: list what would be pruned, change nothing",
              .read = flag_into(opts.dry_run),
              .needs = "clean-legacy"}},
        .on_chosen = [&opts] { opts.command = Commands::Status; }};
}

// The rule that deleting requires `--bucket` is only described here. The options record what was
// given, and the code that runs the command has to refuse when opts.dedupe_buckets has no list and
// opts.dry_run is not set. Unlike in status, `dry-run` depends on no other option.
Command dedupe_command(Opts& opts) {
    return {
        .name = "dedupe",
        .about =
            "One-off cleanup: collapse exact-duplicate events in `-synced-from-` buckets (accumulated by "
            "earlier "
            "pull passes that re-imported the resume-boundary event on every run)",
        .long_about =
            "One-off cleanup: collapse exact-duplicate events in `-synced-from-` buckets (accumulated by "
            "earlier "
            "pull passes that re-imported the resume-boundary event on every run).\n\n"
            "Only ever touches buckets carrying the `-synced-from-` marker; a host's own first-hand buckets "
            "are "
            "never candidates. Duplicates are exact matches on (timestamp, duration, data); the lowest-id "
            "(first "
            "imported) copy of each group is kept.\n\n"
            "`-synced-from-` is an ID convention, not a bucket type bucket creation reserves, so deleting "
            "from every "
            "matching bucket unattended is refused: without `--dry-run`, `--bucket` is required, naming "
            "buckets you "
            "reviewed.\n\n"
            "Note: each duplicate is removed with an individual HTTP call, so cleaning up tens of thousands "
            "of "
            "duplicates can take a long time.",
        .options =
            {{.name = "bucket",
              .value_name = "BUCKET",
              .help = "Restrict to specific bucket id(s), comma separated. Every `-synced-from-` bucket is "
                      "checked with `--dry-run`; deleting requires naming buckets here explicitly",
              .read = names_into(opts.dedupe_buckets),
              .repeatable = true},
             {.name = "dry-run",
              .help = "Report duplicate counts without deleting anything",
              .read = flag_into(opts.dry_run)}},
        .on_chosen = [&opts] { opts.command = Commands::Dedupe; }};
}

// Only `host` has a default value; the other fields keep what Opts starts with when their option
// is absent. `--testing` sets a flag of its own and does not touch opts.profile, so the alias that
// the help promises is worked out by whoever reads the two. The same goes for the environment
// variables named in the help: no reader here looks them up.
std::vector<Option> program_options(Opts& opts) {
    return {
        {.name = "host",
         .value_name = "HOST",
         .help = "Host of instance to connect to",
         .read = program::text_into(opts.host),
         .default_value = "127.0.0.1"},
        {.name = "port",
         .value_name = "PORT",
         .help = "Port of instance to connect to",
         .read = program::port_into(opts.port)},
        {.name = "config",
         .short_name = 'c',
         .value_name = "CONFIG",
         .help = "Path to the local hl-server config file",
         .read = path_into(opts.config),
         .is_path = true},
        {.name = "profile",
         .value_name = "PROFILE",
         .help =
             R"(Named instance profile (e.g. "default", "testing", "research"). `--testing` is an alias for )"
             "`--profile testing`. Also reads HL_PROFILE, which hl-desktop exports for the modules it spawns",
         .read = program::text_into(opts.profile)},
        {.name = "testing",
         .help =
             "Convenience option for using the default testing host and port. Alias for `--profile testing`",
         .read = flag_into(opts.testing)},
        {.name = "sync-dir",
         .value_name = "SYNC_DIR",
         .help = "Full path to sync directory. If not specified, use HL_SYNC_DIR env var, or default to "
                 "~/HoralogSync",
         .read = path_into(opts.sync_dir),
         .is_path = true},
        {.name = "verbose", .help = "Enable debug logging", .read = flag_into(opts.verbose)},
    };
}

// Every part receives the same Opts, so options given before and after the subcommand end up in
// one object.
Command build_command_line(Opts& opts) {
    return {.name = kProgramName,
            .version = "0.1",
            .options = program_options(opts),
            .subcommands = {daemon_command(opts), sync_command(opts), list_command(opts),
                            status_command(opts), dedupe_command(opts)}};
}

}  // namespace

Result<Opts, program::EarlyExit> parse_opts(std::span<const std::string> arguments) {
    Opts opts;
    // The tree is a temporary that is gone after this statement, so none of its references to
    // `opts` are left when the result is returned. An EarlyExit is passed on at once, and an Opts
    // that was filled only in part is dropped with it.
    HL_TRY(program::parse_command_line(build_command_line(opts), arguments));
    return opts;
}

}  // namespace hl::sync
