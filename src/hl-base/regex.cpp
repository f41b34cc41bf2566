#include "hl-base/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <new>

namespace hl {
namespace {

constexpr std::uint32_t kMatchLimit = 1'000'000;
constexpr std::uint32_t kHeapLimitKibibytes = 64 * 1024;

template <auto Free>
struct FreeWith {
    void operator()(auto* object) const { Free(object); }
};

using MatchData = std::unique_ptr<pcre2_match_data, FreeWith<pcre2_match_data_free>>;

MatchData make_match_data(std::uint32_t spans) {
    MatchData data(pcre2_match_data_create(spans, nullptr));
    if (!data) throw std::bad_alloc();
    return data;
}

// PCRE2 refuses a null pointer, which an empty view may hold.
PCRE2_SPTR units(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.data() != nullptr ? text.data() : "");
}

std::string error_text(int code) {
    std::array<PCRE2_UCHAR, 256> text{};
    pcre2_get_error_message(code, text.data(), text.size());
    return reinterpret_cast<const char*>(text.data());
}

}  // namespace

struct Regex::Code {
    std::unique_ptr<pcre2_code, FreeWith<pcre2_code_free>> pattern;
    std::unique_ptr<pcre2_match_context, FreeWith<pcre2_match_context_free>> limits;
    std::uint32_t groups = 0;

    Result<bool> match(std::string_view text, std::size_t from, pcre2_match_data* data) const {
        const auto run = [&](std::uint32_t options) {
            return pcre2_match(pattern.get(), units(text), text.size(), from, options, data, limits.get());
        };
        int outcome = run(0);
        // Compiled code has a small stack; the interpreter backtracks on the heap.
        if (outcome == PCRE2_ERROR_JIT_STACKLIMIT) outcome = run(PCRE2_NO_JIT);
        if (outcome < 0 && outcome != PCRE2_ERROR_NOMATCH) return fail(error_text(outcome));
        return outcome >= 0;
    }
};

Result<Regex> Regex::compile(std::string_view pattern, Anchor anchor) {
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C;
    if (anchor == Anchor::WholeText) options |= PCRE2_ANCHORED | PCRE2_ENDANCHORED;

    auto code = std::make_shared<Code>();
    int error = 0;
    PCRE2_SIZE offset = 0;
    code->pattern.reset(pcre2_compile(units(pattern), pattern.size(), options, &error, &offset, nullptr));
    if (!code->pattern) return fail("Parsing error at position {}: {}", offset, error_text(error));
    pcre2_jit_compile(code->pattern.get(), PCRE2_JIT_COMPLETE);  // where this fails, the interpreter serves
    pcre2_pattern_info(code->pattern.get(), PCRE2_INFO_CAPTURECOUNT, &code->groups);

    code->limits.reset(pcre2_match_context_create(nullptr));
    if (!code->limits) throw std::bad_alloc();
    pcre2_set_match_limit(code->limits.get(), kMatchLimit);
    pcre2_set_heap_limit(code->limits.get(), kHeapLimitKibibytes);
    return Regex(std::move(code));
}

Result<bool> Regex::is_match(std::string_view text) const {
    return code_->match(text, 0, make_match_data(1).get());
}

Result<Regex::Captures> Regex::find(std::string_view text, std::size_t from) const {
    const MatchData data = make_match_data(code_->groups + 1);
    HL_TRY_ASSIGN(const bool found, code_->match(text, from, data.get()));
    Captures captures(found ? code_->groups + 1 : 0);
    const PCRE2_SIZE* span = pcre2_get_ovector_pointer(data.get());
    for (auto& capture : captures) {
        if (span[0] != PCRE2_UNSET) capture = text.substr(span[0], span[1] - span[0]);
        span += 2;
    }
    return captures;
}

Result<std::string> Regex::substitute(std::string_view text, std::string_view replacement) const {
    std::string out(text.size() + 1, '\0');
    while (true) {
        PCRE2_SIZE length = out.size();
        const int outcome = pcre2_substitute(
            code_->pattern.get(), units(text), text.size(), 0,
            PCRE2_SUBSTITUTE_EXTENDED | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr, code_->limits.get(),
            units(replacement), replacement.size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        const bool needs_more_room = outcome == PCRE2_ERROR_NOMEMORY && length > out.size();
        if (outcome < 0 && !needs_more_room) return fail(error_text(outcome));
        out.resize(length);
        if (outcome >= 0) return out;
    }
}

}  // namespace hl
