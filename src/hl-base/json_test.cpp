/*
 * Runs literal JSON texts through `parse` and compares either the text that `to_text` writes back
 * or the message and cause of the error. Going through both directions pins down what a parsed
 * value keeps, such as the split between integers and doubles, and what it drops, such as member
 * order. The last test also drives `Reader` directly, because skipping a value follows another
 * rule on depth than parsing it.
 */
#include "hl-base/json.h"

#include "hl-base/json_reader.h"
#include "hl-base/json_writer.h"
#include "support/results.h"

namespace hl::json {
namespace {

using test::error_of;
using test::parsed;

// `nested(2)` is "[[]]": valid JSON whose innermost array is empty.
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Members come out in byte order of their names, so "B" precedes "a", and the last of two equal
// names wins. An integer outside the 64-bit ranges turns into a double, and so does -0, which
// keeps its sign that way. Underflow gives 0.0, whereas 1e999 is an error further down.
TEST(Json, WritesWhatItReadInOneForm) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"( { "b" : 1, "a" : [ 1.0, -2, true, null ], "B" : {} } )",
         R"({"B":{},"a":[1.0,-2,true,null],"b":1})"},
        {R"({"b":1,"a":2,"b":3})", R"({"a":2,"b":3})"},
        {R"("\u00e9\ud83d\ude00\/\t\u0001\u007f\"\\")", "\"é😀/\\t\\u0001\x7f\\\"\\\\\""},
        {"[18446744073709551615,18446744073709551616]", "[18446744073709551615,1.8446744073709552e19]"},
        {"[-9223372036854775808,-9223372036854775809]", "[-9223372036854775808,-9.223372036854776e18]"},
        {"[-0,1E2,1e-999]", "[-0.0,100.0,0.0]"},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(to_text(parsed(text)), written);
}

TEST(Json, KeepsIntegersAndDoublesApart) {
    // The kind takes part in equality, so equal numbers of different kinds differ.
    EXPECT_NE(parsed("1"), parsed("1.0"));
    EXPECT_EQ(parsed("1"), Value(std::int64_t{1}));
}

TEST(Json, PrettyFormIndentsAndKeepsEmptyContainersOnOneLine) {
    EXPECT_EQ(to_text(parsed(R"({"a":[1,{}],"b":[]})"), Style::Pretty),
              "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": []\n}");
}

// Columns count from 1 and start again after a line feed; column 0 means that nothing was read.
// For a high surrogate without its partner the column is that of the closing quote, where a second
// escape had to begin.
TEST(Json, SaysWhatIsWrongAndWhere) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1\n 2]", "expected `,` or `]` at line 2 column 2"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 x", "expected `,` or `}` at line 1 column 8"},
        {"{a:1}", "key must be a string at line 1 column 2"},
        {"nul!", "expected ident at line 1 column 4"},
        {"01", "invalid number at line 1 column 2"},
        {"1.e3", "invalid number at line 1 column 3"},
        {"1e999", "number out of range at line 1 column 5"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
        {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\t\"", R"(control character (\u0000-\u001F) found while parsing a string at line 1 column 2)"},
        {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 2"},
    };
    for (const auto& [text, message] : cases) {
        const Error error = error_of(parse(text));
        EXPECT_EQ(error.text(), message) << text;
        EXPECT_EQ(error.cause, Error::Cause::Malformed) << text;
    }
}

TEST(Json, LimitsNestingExceptInsideASkippedValue) {
    // The limit falls between 127 and 128 levels, and the error points at the bracket that opens
    // the 128th.
    EXPECT_TRUE(parse(nested(127)));
    EXPECT_EQ(error_of(parse(nested(128))).text(), "recursion limit exceeded at line 1 column 128");

    // A skip that called itself once for each level would need a million nested calls here.
    const std::string deep = nested(1'000'000);
    Reader in(deep);
    EXPECT_EQ(in.skip_text(), deep);
}

}  // namespace
}  // namespace hl::json
