// The JSON reader and writer: whatever is read is written so that it reads back as the same value.
#include "check.h"
#include "hl-base/json_reader.h"
#include "hl-base/json_writer.h"

using hl::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = hl::json::parse(hl::fuzz::as_text(data, size));
    if (!value) {
        check(value.error().line >= 1, "a text's error has a line");
        return 0;
    }
    for (const auto style : {hl::json::Style::Compact, hl::json::Style::Pretty}) {
        const std::string written = hl::json::to_text(*value, style);
        const auto again = hl::json::parse(written);
        check(again.has_value(), "the writer's text reads");
        check(again && *again == *value, "the writer's text reads as the same value");
    }
    return 0;
}
