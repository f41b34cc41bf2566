/*
 * Exercises parse_opts as a caller sees it: an argument list goes in, and either the filled Opts
 * or the exit code and text of an EarlyExit is compared. The cases run from defaults through a
 * full `sync` line to refused input and the help text.
 */
#include "hl-sync/command_line.h"

#include "support/results.h"

namespace hl::sync {
namespace {

using Arguments = std::vector<std::string>;
using test::error_of;
using test::must;
using testing::HasSubstr;

TEST(SyncCommandLine, NothingMeansTheDaemon) {
    const Opts opts = must(parse_opts({}));
    EXPECT_EQ(opts.command, Commands::Daemon);
    EXPECT_EQ(opts.host, "127.0.0.1");
    EXPECT_EQ(opts.pass, PassOptions());
}

TEST(SyncCommandLine, TheProgramAndTheCommandEachHaveAHost) {
    // The place of --host decides its meaning. Before `sync` it is one value, comma included;
    // after it, values are split at commas, trimmed and rid of blank names, and a repeated option
    // adds to the list. So " c, ,d e,," gives c and d e, and the second option adds c again: the
    // no-break space is trimmed and duplicates stay.
    const Opts opts =
        must(parse_opts(Arguments{"--host", "a,b", "sync", "--host", " c, ,d e,,", "--host=\u00a0c",
                                  "--buckets", "", "--mode", "pull", "--start-date", "2024-01-05"}));
    EXPECT_EQ(opts.command, Commands::Sync);
    EXPECT_EQ(opts.host, "a,b");
    EXPECT_EQ(opts.pull_hosts, (Arguments{"c", "d e", "c"}));
    // The bucket list is expected to be present but without names, which PassOptions tells apart
    // from none. A bare date means midnight UTC.
    EXPECT_EQ(opts.pass, (PassOptions{test::at("2024-01-05T00:00:00Z"), Arguments(), SyncMode::Pull}));
}

TEST(SyncCommandLine, RefusesWhatItCannotMean) {
    // Mode names are case-sensitive, a date must exist in the calendar, and a time after it is
    // refused as trailing input.
    const std::pair<Arguments, const char*> cases[] = {
        {{"list", "--verbose"}, "--verbose"},
        {{"status", "--dry-run"}, "--clean-legacy"},
        {{"--sync-dir", ""}, "--sync-dir"},
        {{"sync", "--mode", "Pull"},
         "invalid value 'Pull' for '--mode <MODE>'\n  [possible values: push, pull, both]"},
        {{"daemon", "--start-date", "2024-02-30"},
         "invalid value '2024-02-30' for '--start-date <START_DATE>'"},
        {{"daemon", "--start-date", "2024-01-05T10:00:00Z"},
         "invalid value '2024-01-05T10:00:00Z' for '--start-date <START_DATE>': trailing input"},
    };
    for (const auto& [arguments, message] : cases) {
        const program::EarlyExit exit = error_of(parse_opts(arguments));
        EXPECT_EQ(exit.code, 2);
        EXPECT_THAT(exit.text, HasSubstr(message));
    }
    EXPECT_EQ(error_of(parse_opts(Arguments{"-V"})).text, "hl-sync 0.1\n");
}

TEST(SyncCommandLine, HelpNamesTheProgramThatExportsTheProfile) {
    const program::EarlyExit exit = error_of(parse_opts(Arguments{"--help"}));
    // Help comes back as an EarlyExit too, so only code 0 tells it from a refusal, which has 2.
    EXPECT_EQ(exit.code, 0);
    EXPECT_THAT(exit.text,
                HasSubstr("Also reads HL_PROFILE, which hl-desktop exports for the modules it spawns\n"));
}

}  // namespace
}  // namespace hl::sync
