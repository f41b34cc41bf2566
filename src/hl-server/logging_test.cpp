/*
 * Starts the module log in a temporary home for several profiles, flags and values of LOG_LEVEL,
 * and reads back from the file which levels got through.
 */
#include "hl-server/logging.h"

#include "hl-base/log.h"
#include "hl-base/regex.h"
#include "support/history.h"
#include "support/program.h"

namespace hl::server {
namespace {

using test::must;

constexpr log::Target kLog{"module::part"};

// The levels that reach the file, each as a line of the right form.
std::string logged_levels(std::string_view profile, bool verbose, std::optional<std::string> log_level) {
    const test::TempHome home;
    const test::ScopedEnvironment environment(home.environment({{"LOG_LEVEL", log_level}}));
    must(start_file_logging("module", profile, verbose));
    for (const auto level : {log::Level::Warn, log::Level::Info, log::Level::Debug}) kLog.log(level, "text");
    // Replaces the sink that holds the file before the file is read and the home goes away.
    log::install({}, {});

    const std::string text =
        must(platform::read_file(test::entries_named(home.app_dir() / "Logs" / "module", "module_").at(0)));
    const auto line =
        must(Regex::compile(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\[(\w+)\]\[module::part\]: text\n)"));
    std::string levels;
    // Steps from one matched line to the next by the length of the match; group 1 is the level.
    for (std::size_t offset = 0; offset < text.size();) {
        const auto found = must(line.find(text, offset));
        levels += fmt::format("{} ", *found.at(1));
        offset += found.at(0)->size();
    }
    return levels;
}

TEST(ModuleLog, TakesItsLevelFromTheVariableThenFromVerboseOrTesting) {
    EXPECT_EQ(logged_levels("default", false, {}), "WARN INFO ");
    EXPECT_EQ(logged_levels("default", true, {}), "WARN INFO DEBUG ");
    // "off" names no level, so the testing profile's debug level stands.
    EXPECT_EQ(logged_levels("testing", false, "off"), "WARN INFO DEBUG ");
    // A level in the variable outranks `verbose`, in any case of letters.
    EXPECT_EQ(logged_levels("default", true, "Warn"), "WARN ");
}

}  // namespace
}  // namespace hl::server
