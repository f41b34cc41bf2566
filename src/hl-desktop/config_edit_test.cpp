#include "hl-desktop/config_edit.h"

#include "hl-base/text.h"
#include "hl-desktop/user_config.h"
#include "hl-platform/file_system.h"
#include "support/log_capture.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::desktop {
namespace {

using test::must;
using testing::ElementsAre;
using testing::StartsWith;

struct Edit {
    std::string before;
    std::string after;
};

void expect_edits(bool enabled, const std::vector<Edit>& edits, const std::string& head = "",
                  const std::string& tail = "") {
    for (const auto& [before, after] : edits) {
        const std::string edited = must(edit_autostart_modules(head + before + tail, "x", enabled));
        EXPECT_EQ(edited, head + after + tail) << "from\n" << before;
        EXPECT_TRUE(program::parse_toml(edited)) << edited;
    }
}

void expect_list_edits(bool enabled, const std::vector<Edit>& edits) {
    expect_edits(enabled, edits, "# Zoë's\n[autostart]\n'é' = 1\nmodules = ", " # end\n");
}

TEST(ConfigEdit, ANewEntryFollowsTheLayoutOfTheList) {
    expect_list_edits(true, {
                                {R"(['é', "b"])", R"(['é', "b", "x"])"},
                                {"['a',]", "['a', \"x\",]"},
                                {"[]", "[\n  \"x\"\n]"},
                                {"[\n    'a',\n]", "[\n    'a',\n    \"x\",\n]"},
                                {"[\n\t'a' # one, two\n\t]", "[\n\t'a', # one, two\n\t\"x\"\n\t]"},
                                {"[\r\n  'a',\r\n]", "[\r\n  'a',\r\n  \"x\",\r\n]"},
                                {"[ { name = 'x' } ]", "[ { name = 'x' } ]"},
                            });
}

TEST(ConfigEdit, ARemovedEntryTakesOnlyItsOwnTextAlong) {
    expect_list_edits(false, {
                                 {"['x', 'b']", "['b']"},
                                 {"['a', 'x', 'b', {name = 'x', args = ''}]", "['a', 'b']"},
                                 {"['x',]", "[]"},
                                 {"[\n  'x',\n]", "[\n]"},
                                 {"[\n  'a', # A\n  'x', # X\n  'b', # B\n]", "[\n  'a', # A\n  'b', # B\n]"},
                                 {"[\n  'a', # A\n  'x', # X\n]", "[\n  'a', # A\n]"},
                                 {"[\n  'a', # A\n  'x' # X\n]", "[\n  'a' # A\n]"},
                                 {"[\n  'a',\n  'x']", "[\n  'a']"},
                                 {"['X', 'xy', 7]", "['X', 'xy', 7]"},
                             });
}

TEST(ConfigEdit, TheBracketNeverLandsInACommentOrBehindACarriageReturn) {
    expect_list_edits(false, {
                                 {"[\n  'a', # A\n  'x']", "[\n  'a' # A\n]"},
                                 {"[\n  'a', # A\n  'x',]", "[\n  'a', # A\n]"},
                                 {"[\r\n  'a',\r\n  'x']", "[\r\n  'a'\r\n]"},
                             });
}

TEST(ConfigEdit, TheArgumentsOfARemovedEntryAreKeptInAnyFormOfTable) {
    const std::string before = "autostart.modules = [{name='x', args='1'}, {name='x', args='\"2\"'}, 'x']";
    const std::string after = "autostart.modules = []";
    const std::string kept = R"(x = "\"2\"")";
    expect_edits(
        false,
        {
            {before, after + "\n\n[module_args]\n" + kept + "\n"},
            {before + "\n[module_args]\nx = 'old' # why\n", after + "\n[module_args]\n" + kept + " # why\n"},
            {before + "\n[module_args]\na = '' # A\n\n[b]",
             after + "\n[module_args]\na = '' # A\n" + kept + "\n\n[b]"},
            {before + "\nmodule_args = {}", after + "\nmodule_args = { " + kept + " }"},
            {before + "\nmodule_args = { a = '' }", after + "\nmodule_args = { a = '', " + kept + " }"},
            {before + "\nmodule_args.a = ''", after + "\nmodule_args.a = ''\nmodule_args." + kept + "\n"},
            {before + "\n[module_args.a]", after + "\n[module_args.a]\n\n[module_args]\n" + kept + "\n"},
        });
}

TEST(ConfigEdit, AListOfTablesGainsAndLosesWholeTables) {
    const std::string head = "[autostart]\nenabled = true # yes\n";
    const std::string a = "\n[[autostart.modules]]\nname = 'a'\n[autostart.modules.more]\nk = 1\n";
    const std::string x = "\n# about x\n[[autostart.modules]]\nname = 'x'\n[autostart.modules.more]\nk = 2\n";
    const std::string tail = "\n# about updates\n[updates]\n";
    expect_edits(true, {{a, a + "\n[[autostart.modules]]\nname = \"x\"\n"}, {x, x}}, head, tail);
    expect_edits(false, {{x + a + x, a}, {x, "modules = []\n"}}, head, tail);
    expect_edits(
        false,
        {{"autostart.enabled = true\n[[autostart.modules]]\nname = 'x'\nargs = '-v'",
          "autostart.enabled = true\nautostart.modules = []\n\n[module_args]\nx = \"-v\"\n"},
         // When the list's headers were all that named the table, it comes back with the empty list.
         {"\n[[autostart.modules]]\nname = \"x\"", "\n[autostart]\nmodules = []\n"},
         {"[[autostart.modules]]\nname = 'x'\n[updates]\n", "[updates]\n\n[autostart]\nmodules = []\n"},
         // A subtable's header names it too, but a dotted key behind that header would land in the subtable.
         {"[[autostart.modules]]\nname = 'x'\n[autostart.more]\n",
          "[autostart.more]\n\n[autostart]\nmodules = []\n"}});
}

TEST(ConfigEdit, NewLinesEndAsTheLinesOfTheFileDo) {
    const auto crlf = [](std::string_view text) { return replace_all(text, "\n", "\r\n"); };
    const std::string list = "# x\n[autostart]\nmodules = ";
    for (const auto& [before, after] : std::vector<Edit>{
             {list + "[]\n", list + "[\n  \"x\"\n]\n"},
             {list + "[\n  'a',\n]\n", list + "[\n  'a',\n  \"x\",\n]\n"},
             {list + "[\n  'a' # A\n]\n", list + "[\n  'a', # A\n  \"x\"\n]\n"},
             {list + "[\n  'a']", list + "[\n  'a',\n  \"x\"\n]"},
             {"[[autostart.modules]]\nname = 'a'",
              "[[autostart.modules]]\nname = 'a'\n\n[[autostart.modules]]\nname = \"x\"\n"},
         }) {
        expect_edits(true, {{crlf(before), crlf(after)}});
    }
    expect_edits(false, {{crlf("[[autostart.modules]]\nname = 'x'\nargs = '-v'\n[updates]\n"),
                          crlf("[updates]\n\n[autostart]\nmodules = []\n\n[module_args]\nx = \"-v\"\n")},
                         {crlf("autostart.modules = ['x', {name = 'x', args = '-v'}]\n[module_args]\na = ''"),
                          crlf("autostart.modules = []\n[module_args]\na = ''\nx = \"-v\"\n")}});
    // Where the file mixes them, a line that was there keeps its end.
    expect_edits(true, {{"# x\r\nautostart.modules = [\n  'a',\n]",
                         "# x\r\nautostart.modules = [\n  'a',\n  \"x\",\n]"}});
}

TEST(ConfigEdit, SaysWhatIsWrongWithTheDocument) {
    const std::pair<const char*, const char*> cases[] = {
        {"[autostart]", "Config file has no [autostart] modules list"},
        {"autostart.modules = 'x'", "Config file's [autostart] modules is not a list"},
        {"module_args = 1\nautostart.modules = [{name='x', args='-v'}]",
         "Config file has a non-table module_args"},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(test::error_of(edit_autostart_modules(text, "x", false)), error);
}

TEST(ConfigEdit, SavesTheChoiceInTheFile) {
    const test::TempDir folder;
    const auto path = folder / "config.toml";
    must(write_config_text(default_user_config(), path));
    const test::LogCapture log;
    save_autostart_change(path, "hl-sync", true);
    save_autostart_change(path, "hl-watcher-afk", false);
    EXPECT_THAT(must(parse_user_config(must(platform::read_file(path)))).autostart.modules,
                ElementsAre(ModuleEntry{"hl-watcher-window"}, ModuleEntry{"hl-sync"}));
    EXPECT_THAT(
        log.lines(),
        ElementsAre("INFO hl_desktop_lib::config_edit: Added hl-sync to autostart modules",
                    "INFO hl_desktop_lib::config_edit: Removed hl-watcher-afk from autostart modules"));
}

TEST(ConfigEdit, NeitherCreatesAMissingFileNorTouchesAMalformedOne) {
    const test::TempDir folder;
    const auto path = folder / "config.toml";
    const test::LogCapture log;
    save_autostart_change(path, "x", true);
    EXPECT_FALSE(platform::path_exists(path));
    must(platform::write_file(path, "autostart.modules = []"));
    save_autostart_change(path, "x", true);
    EXPECT_EQ(must(platform::read_file(path)), "autostart.modules = []");

    const std::string warning = "WARN hl_desktop_lib::config_edit: Could not save autostart change for x: ";
    EXPECT_THAT(log.lines(),
                ElementsAre(StartsWith(warning + fmt::format("Failed to read config file {}: ", path)),
                            StartsWith(warning + "Config file is malformed, not updating it: ")));
    // The parser's diagram keeps its lines.
    EXPECT_EQ(
        log.count("not updating it: TOML parse error at line 1, column 1\n  |\n1 | autostart.modules = []\n"),
        1U);
}

}  // namespace
}  // namespace hl::desktop
