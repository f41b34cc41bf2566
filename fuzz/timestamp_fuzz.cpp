// The two timestamp readers. The strict one takes a subset of what the lenient one takes, both agree on it,
// and every written form reads back as the same instant: with the strict reader too, unless the year needs a
// sign, which RFC 3339 does not have.
#include "check.h"
#include "hl-base/time.h"

using hl::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = hl::fuzz::as_text(data, size);
    const auto lenient = hl::parse_timestamp_lenient(text);
    const auto strict = hl::parse_timestamp_strict(text);
    if (strict) check(lenient && *lenient == *strict, "the lenient reader takes what the strict one does");
    if (!lenient) return 0;
    const int year = lenient->to_civil().year;
    for (const std::string& written :
         {hl::format_timestamp_json(*lenient), hl::format_timestamp_rfc3339(*lenient)}) {
        const auto again = hl::parse_timestamp_lenient(written);
        check(again && *again == *lenient, "a written timestamp reads as the same instant");
        if (year < 0 || year > 9999) continue;
        const auto again_strictly = hl::parse_timestamp_strict(written);
        check(again_strictly && *again_strictly == *lenient,
              "a written timestamp reads strictly as the same instant");
    }
    return 0;
}
