#include "hl-base/record.h"

#include "hl-base/json_reader.h"
#include "support/results.h"

namespace hl::record {
namespace {

using test::error_of;
using test::must;
using Cause = json::Error::Cause;

struct Service {
    std::string name;
    std::optional<std::string> label;
    std::uint16_t port = 80;
    std::vector<std::int32_t> codes;

    bool operator==(const Service&) const = default;
};

bool read(Source& in, Service& service) {
    return read_record(in, "Service", required("name", service.name), nullable("label", service.label),
                       defaulted("port", service.port), defaulted("codes", service.codes));
}

TEST(Record, ReadsTheObjectAndTheArrayFormFromTextAndFromAValue) {
    const std::pair<std::string_view, Service> cases[] = {
        {R"({"name":"a"})", {"a", std::nullopt, 80, {}}},
        {R"({"codes":[-2147483648],"x":{"y":[1]},"port":65535,"label":"l","n\u0061me":"a"})",
         {"a", "l", 65535, {INT32_MIN}}},
        {R"(["a",null])", {"a", std::nullopt, 80, {}}},
        {R"(["a","l",1,[2]])", {"a", "l", 1, {2}}},
    };
    for (const auto& [text, service] : cases) {
        EXPECT_EQ(must(json::from_text<Service>(text)), service) << text;
        EXPECT_EQ(must(json::from_value<Service>(test::parsed(text))), service) << text;
    }
}

TEST(Record, ExplainsWhatDoesNotFit) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"5", "invalid type: integer `5`, expected struct Service at line 1 column 1"},
        {"{}", "missing field `name` at line 1 column 2"},
        {R"({"name":"a","name":"a"})", "duplicate field `name` at line 1 column 18"},
        {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"name":[]})", "invalid type: sequence, expected a string at line 1 column 8"},
        {R"({"port":"8\n"})", R"(invalid type: string "8\n", expected u16 at line 1 column 13)"},
        {R"({"port":1e2})", "invalid type: floating point `100.0`, expected u16 at line 1 column 11"},
        {R"({"port":65536})", "invalid value: integer `65536`, expected u16 at line 1 column 13"},
        {R"({"port":-1})", "invalid value: integer `-1`, expected u16 at line 1 column 10"},
        {R"({"codes":[2147483648]})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 20"},
        {R"(["a"])", "invalid length 1, expected struct Service with 4 elements at line 1 column 5"},
        {R"(["a",null,1,[],5])", "trailing characters at line 1 column 16"},
    };
    for (const auto& [text, message] : cases) {
        const auto error = error_of(json::from_text<Service>(text));
        EXPECT_EQ(error.text(), message);
        EXPECT_EQ(error.cause, Cause::Mismatch) << text;
    }
    EXPECT_EQ(error_of(json::from_value<Service>(test::parsed(R"(["a",null,1,[],5])"))).text(),
              "invalid length 5, expected fewer elements in array");
}

TEST(Record, BrokenTextIsMalformedEvenBehindAMismatch) {
    for (const auto* text :
         {R"({"name":5,)", R"({"name":5} x)", R"(["a",null,1,[],])", R"({"x":[1,],"name":"a"})"}) {
        EXPECT_EQ(error_of(json::from_text<Service>(text)).cause, Cause::Malformed) << text;
    }
}

TEST(Record, ReadsAChoiceAsAStringOrAsAnObject) {
    const auto outcome = [](std::string_view text) {
        constexpr std::string_view kNames[] = {"push", "pull", "both"};
        json::Reader in(text);
        std::size_t index = 0;
        return in.read_unit_variant(kNames, index) ? std::string(kNames[index])
                                                   : error_of(in.finish()).message;
    };
    EXPECT_EQ(outcome(R"("pull")"), "pull");
    EXPECT_EQ(outcome(R"({"both":null})"), "both");
    EXPECT_EQ(outcome(R"("Push")"), "unknown variant `Push`, expected one of `push`, `pull`, `both`");
    EXPECT_EQ(outcome(R"({"both":1})"), "invalid type: integer `1`, expected unit");
    EXPECT_EQ(outcome("{}"), "expected value");
    EXPECT_EQ(outcome("null"), "expected value");
}

}  // namespace
}  // namespace hl::record
