/*
 * Checks TOML reading from the text to the record, and the place that each error names.
 * `from_toml` fills the two sample records through their `read` overloads, which it finds by
 * argument-dependent lookup, while the span tests look at the tree of `parse_toml` directly. Most
 * error cases are compared as `line:column`, counted from 1 and in characters, whereas the spans
 * are in bytes; that is why "é" turns up in so many inputs.
 */
#include "hl-program/toml.h"

#include "support/results.h"

namespace hl::program {
namespace {

struct Alert {
    std::string name;
    std::optional<std::string> label;
};

struct Settings {
    // Not zero, so that a test can tell a default that was kept from a number that was reset.
    std::uint16_t port = 7;
    bool enabled = false;
    std::vector<Alert> alerts;
};

// The order of the fields matters: a record in array form is filled by position, so ['b', 'B']
// gives the name "b" and the label "B".
bool read(record::Source& in, Alert& alert) {
    return read_record(in, "Alert", record::required("name", alert.name),
                       record::nullable("label", alert.label));
}

bool read(record::Source& in, Settings& settings) {
    return read_record(in, "Settings", record::defaulted("port", settings.port),
                       record::defaulted("enabled", settings.enabled),
                       record::defaulted("alerts", settings.alerts));
}

// `other` and `[x.y]` belong to no field and are passed over, and the missing port keeps its 7. In
// the second text 0x10 is 16, and 'surplus' is a third element for a record of two fields.
TEST(Toml, ReadsRecordsFromTablesAndArrays) {
    const auto tables =
        test::must(from_toml<Settings>("other = 1979-05-27\n[[alerts]]\nname = 'a'\n[x.y]\n"));
    EXPECT_EQ(tables.port, 7);
    ASSERT_EQ(tables.alerts.size(), 1U);
    EXPECT_EQ(tables.alerts[0].name, "a");

    const auto inlined =
        test::must(from_toml<Settings>("port = 0x10\nalerts = [{name = 'a'}, ['b', 'B', 'surplus']]"));
    EXPECT_EQ(inlined.port, 16);
    ASSERT_EQ(inlined.alerts.size(), 2U);
    EXPECT_EQ(inlined.alerts[1].label, "B");
}

TEST(Toml, ShowsTheOffendingText) {
    EXPECT_EQ(
        test::error_of(from_toml<Settings>(std::string(9, '\n') + "alerts = [['é', 70000]] # é\r\n")).text(),
        "TOML parse error at line 10, column 17\n"
        "   |\n"
        "10 | alerts = [['é', 70000]] # é\n"
        "   |                 ^^^^^\n"
        "invalid type: integer `70000`, expected a string");
}

TEST(Toml, NamesTheFirstFaultInTheText) {
    // The first text has two faults and reports the earlier one. A date-time reads as an empty
    // table, hence the missing `name` for an array that holds one. A missing field is blamed on
    // the whole element, for `[[alerts]]` on its header at 2:1.
    const std::pair<const char*, const char*> cases[] = {
        {"port = -1\nenabled = 1", "1:8 invalid value: integer `-1`, expected u16"},
        {"port = 5.0", "1:8 invalid type: floating point `5.0`, expected u16"},
        {"port = 1979-05-27", "1:8 invalid type: map, expected u16"},
        {"enabled = 'yes'", "1:11 invalid type: string \"yes\", expected a boolean"},
        {"alerts = [1979-05-27]", "1:11 missing field `name`"},
        {"alerts = [['a']]", "1:11 invalid length 1, expected struct Alert with 2 elements"},
        {"\n[[alerts]]\nlabel = 'x'", "2:1 missing field `name`"},
        {"port = 1\n  port = 2", "2:3 duplicate key `port` in document root"},
        {"[[a.b]]\n'c d' = 1\n\"c d\" = [\n2]", "3:1 duplicate key `c d` in table `a.b`"},
        {"[a.b]\n[a.b] # again\n", "2:1 duplicate key `b` in table `a`"},
    };
    for (const auto& [text, expected] : cases) {
        const TomlError error = test::error_of(from_toml<Settings>(text));
        EXPECT_EQ(fmt::format("{}:{} {}", error.line, error.column, error.reason), expected);
    }
    // Here it matters just that parsing fails; neither place nor wording is fixed. Among them are
    // a bare key with a letter outside ASCII and a string that is not valid UTF-8.
    for (const char* text :
         {"port =", "[", "[.]", "clé = 1", "a = {b = 1, b = 2}", "a = \"\xFF\"", "= 1\n"}) {
        EXPECT_FALSE(parse_toml(text)) << text;
    }
}

TEST(Toml, KnowsWhereEachValueStands) {
    // The byte order mark takes three bytes and each "é" two, and both must count in the offsets,
    // or the substrings cut below would be shifted.
    const std::string text = "\xEF\xBB\xBFz = 'é' # é\r\nlist = [ \"é\",\r\n {n = 1} ]\r\n[t.u] # c\n[[r]]\n";
    const TomlNode root = test::must(parse_toml(text));
    const auto source = [&](const TomlNode& node) {
        return text.substr(node.span.begin, node.span.end - node.span.begin);
    };
    EXPECT_EQ(source(root.children.front()), "'é'");
    EXPECT_EQ(source(*root.find("list")), "[ \"é\",\r\n {n = 1} ]");
    EXPECT_EQ(source(root.find("list")->children[1]), "{n = 1}");
    EXPECT_EQ(root.find("t")->form, TomlNode::Form::Implied);
    EXPECT_EQ(source(*root.find("t")->find("u")), "[t.u]");
    // The array of tables itself has no text of its own, so it is Implied, while its one element
    // has the header `[[r]]`.
    EXPECT_EQ(root.find("r")->form, TomlNode::Form::Implied);
    EXPECT_EQ(root.find("r")->children[0].form, TomlNode::Form::Header);
}

TEST(Toml, KnowsWhereEachValueStandsFarAlongALongLine) {
    std::string text = "# é\nlist = [";
    std::vector<std::string> items;
    // Every second item holds a two-byte character, so byte and character offsets drift apart by
    // one more at each, up to 1500 within this line.
    for (int i = 0; i < 3000; ++i) {
        items.push_back(i % 2 == 0 ? fmt::format("'é{}'", i) : std::to_string(i));
        text += items.back() + ", ";
    }
    text += "]";
    const TomlNode root = test::must(parse_toml(text));
    const TomlNode& list = *root.find("list");
    ASSERT_EQ(list.children.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TomlSpan span = list.children[i].span;
        ASSERT_EQ(text.substr(span.begin, span.end - span.begin), items[i]) << i;
    }
    EXPECT_EQ(list.span.end, text.size());
}

// Where a statement that fails begins, after strings, comments and brackets that span lines or hold
// delimiters of their own.
TEST(Toml, HidesAFailedStatementFromItsStart) {
    // Each expected place is where the value of the failing statement starts, such as 2:5 after "k
    // = ". The last text has a `bad` without any value, so the start of that line is blamed
    // instead. Four quotes in a row close a multi-line string whose last character is a quote.
    const auto is_t = [](std::string_view key) { return key == "t"; };
    const std::pair<std::string, std::string> cases[] = {
        {"[t]\nk = \"\"\"a\n\"b\" ''' [\n\\q\"\"\"", "2:5"},
        {"[t]\nk = [ # ] \"\n  '[', \"]\\\"\", '''x\n]''',\n  bad,\n]", "2:5"},
        {"[t]\nk = 1 # \" [\nj = [\n bad ]", "3:5"},
        {"[t]\nk = \"\"\"x\"\"\"\"\nj = bad", "3:5"},
        {"k = '''a''''\n[t]\nj = [ {a = \"}\"} ,\n bad]", "3:5"},
        {"[t]\nk = ''\nj = \"\"\nbad", "4:1"},
    };
    for (const auto& [text, expected] : cases) {
        const TomlError error = hide_text_under(text, test::error_of(parse_toml(text)), is_t);
        EXPECT_EQ(fmt::format("{}:{}", error.line, error.column), expected) << text;
        EXPECT_EQ(error.reason, "invalid TOML under `t`, not quoted here") << text;
    }

    // One pass over the text, however many lines the statement takes: reading the text again up to each line
    // start that it passes would take hours here.
    std::string text = "[t]\nk = \"\"\"\n";
    for (int i = 0; i < 100'000; ++i) text += "a line\n";
    // `\q` is no TOML escape, so parsing fails 100,000 lines below the value that the error must
    // name.
    text += "\\q\"\"\"\n";
    const TomlError error = hide_text_under(text, test::error_of(parse_toml(text)), is_t);
    EXPECT_EQ(fmt::format("{}:{}", error.line, error.column), "2:5");
}

TEST(Toml, QuotesStringsSoThatTheyReadBack) {
    const std::string text = "C:\\ \"é\"\b\t\n\f\r\x1B\x7F";
    const std::string quoted = quote_toml_string(text);
    EXPECT_EQ(quoted, R"("C:\\ \"é\"\b\t\n\f\r\u001B\u007F")");
    EXPECT_EQ(test::must(parse_toml("a = " + quoted)).find("a")->scalar, json::Value(text));
}

}  // namespace
}  // namespace hl::program
