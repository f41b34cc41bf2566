#include "hl-program/command_line.h"

#include "hl-platform/path.h"
#include "support/results.h"

namespace hl::program {
namespace {

using testing::HasSubstr;
using testing::Not;
using Arguments = std::vector<std::string>;

struct Parsed {
    std::string host;
    std::optional<std::uint16_t> port;
    std::optional<std::filesystem::path> config;
    bool verbose = false;
    bool quiet = false;
    bool open = false;
    std::string command;
    std::optional<std::string> mode;
    std::vector<std::string> hosts;
    bool clean = false;
    bool dry_run = false;
};

Result<Parsed, EarlyExit> parse(const Arguments& arguments) {
    Parsed parsed;
    const auto add_host = [&](std::string_view value) -> Result<> {
        parsed.hosts.emplace_back(value);
        return {};
    };
    const Command pull{
        .name = "pull",
        .about = "Pull things",
        .long_about = "Pull things, at length",
        .options = {{.name = "host", .value_name = "HOST", .read = add_host, .repeatable = true},
                    {.name = "mode",
                     .value_name = "MODE",
                     .help = "Direction",
                     .read = text_into(parsed.mode),
                     .possible_values = {"push", "pull", "both"}},
                    {.name = "clean", .read = flag_into(parsed.clean)},
                    {.name = "dry-run", .read = flag_into(parsed.dry_run), .needs = "clean"}},
        .on_chosen = [&] { parsed.command = "pull"; }};
    const Command program{
        .name = "tool",
        .version = "1.2",
        .about = "A tool",
        .options =
            {{.name = "host",
              .value_name = "HOST",
              .help = "Where",
              .read = text_into(parsed.host),
              .default_value = "here"},
             {.name = "port", .value_name = "PORT", .help = "Which", .read = port_into(parsed.port)},
             {"config", 'c', "FILE", "What", path_into(parsed.config), true},
             {"verbose", 'v', "", "More", flag_into(parsed.verbose)},
             {"open", 'o', "", "Open", flag_into(parsed.open)},
             {.name = "quiet", .help = "Less", .read = flag_into(parsed.quiet), .conflicts_with = "verbose"}},
        .subcommands = {pull, {.name = "list", .about = "List things"}}};
    HL_TRY(parse_command_line(program, arguments));
    return parsed;
}

TEST(CommandLine, KeepsTheProgramsOptionsApartFromASubcommands) {
    const Parsed parsed = test::must(parse(
        {"-vo", "--port=65535", "--host", "pull", "pull", "--host", "a", "--host=[b,c]", "--mode", "both"}));
    EXPECT_TRUE(parsed.verbose && parsed.open);
    EXPECT_EQ(parsed.port, 65535);
    EXPECT_EQ(parsed.host, "pull");
    EXPECT_EQ(parsed.command, "pull");
    EXPECT_EQ(parsed.hosts, (Arguments{"a", "[b,c]"}));
    EXPECT_EQ(parsed.mode, "both");
}

TEST(CommandLine, TakesValuesInEveryUsualForm) {
    EXPECT_EQ(test::must(parse({})).host, "here");
    EXPECT_EQ(test::must(parse({"--host", "", "list"})).host, "");
    EXPECT_EQ(test::must(parse({"--host=", "list"})).host, "");
    EXPECT_EQ(test::must(parse({"--host=-x"})).host, "-x");
    for (const Arguments& arguments : {Arguments{"-c", "/a=b"}, {"-c/a=b"}, {"-c=/a=b"}, {"-vc", "/a=b"}}) {
        EXPECT_EQ(test::must(parse(arguments)).config, "/a=b") << arguments.front();
    }
    const std::string unpaired_surrogate = "\xED\xA0\x80";
    EXPECT_EQ(test::must(parse({"-c", unpaired_surrogate})).config,
              platform::path_from_utf8(unpaired_surrogate));
}

TEST(CommandLine, RefusesWithAMessageAndTheUsage) {
    const std::pair<Arguments, std::string> cases[] = {
        {{"--nope"}, "unexpected argument '--nope' found\n\nUsage: tool [OPTIONS] [COMMAND]\n"},
        {{"nope"}, "unrecognized subcommand 'nope'"},
        {{"help", "nope"}, "unrecognized subcommand 'nope'"},
        {{"list", "--verbose"}, "unexpected argument '--verbose' found\n\nUsage: tool list\n"},
        {{"list", "pull"}, "unexpected argument 'pull'"},
        {{"list", "--version"}, "unexpected argument '--version'"},
        {{"--port"}, "a value is required for '--port <PORT>'"},
        {{"--config", "--verbose"}, "a value is required for '--config <FILE>'"},
        {{"--port", "65536"}, "invalid value '65536' for '--port <PORT>'"},
        {{"--port", "-1"}, "invalid value '-1' for '--port <PORT>'"},
        {{"--port", "0x10"}, "invalid value '0x10' for '--port <PORT>'"},
        {{"--config="}, "invalid value '' for '--config <FILE>'"},
        {{"--host", "a\xFF"}, "invalid value 'a\xEF\xBF\xBD' for '--host <HOST>'"},
        {{"-v", "-v"}, "'--verbose' cannot be used multiple times"},
        {{"--verbose=true"}, "unexpected value 'true' for '--verbose'"},
        {{"-v", "--quiet"}, "'--quiet' cannot be used with '--verbose'"},
        {{"pull", "--dry-run"}, "'--dry-run' requires '--clean'"},
        {{"pull", "--mode", "Pull"},
         "invalid value 'Pull' for '--mode <MODE>'\n  [possible values: push, pull, both]\n\n"
         "  tip: a similar value exists: 'pull'\n"},
        {{"pull", "--mode", "sideways"}, "[possible values: push, pull, both]\n\nUsage"},
    };
    for (const auto& [arguments, message] : cases) {
        const EarlyExit exit = test::error_of(parse(arguments));
        EXPECT_EQ(exit.code, 2) << message;
        EXPECT_THAT(exit.text, HasSubstr(message));
    }
}

TEST(CommandLine, AnswersHelpAndVersion) {
    const auto answer = [](const Arguments& arguments) {
        const EarlyExit exit = test::error_of(parse(arguments));
        EXPECT_EQ(exit.code, 0);
        return exit.text;
    };
    EXPECT_EQ(answer({"-V"}), "tool 1.2\n");
    EXPECT_EQ(answer({"--help"}), R"(A tool

Usage: tool [OPTIONS] [COMMAND]

Commands:
  pull  Pull things
  list  List things
  help  Print this message or the help of the given subcommand

Options:
      --host <HOST>    Where [default: here]
      --port <PORT>    Which
  -c, --config <FILE>  What
  -v, --verbose        More
  -o, --open           Open
      --quiet          Less
  -h, --help           Print help
  -V, --version        Print version
)");
    EXPECT_EQ(answer({"help"}), answer({"--help"}));
    EXPECT_EQ(answer({"help", "pull"}), answer({"pull", "--help"}));
    EXPECT_THAT(answer({"pull", "--help"}), HasSubstr("at length"));
    EXPECT_THAT(answer({"pull", "-h"}), Not(HasSubstr("at length")));
    EXPECT_THAT(answer({"pull", "-h"}), HasSubstr("Direction [possible values: push, pull, both]\n"));
}

}  // namespace
}  // namespace hl::program
