/*
 * Parses version text strictly and puts versions in order. parse() cuts the build part and then
 * the pre-release off the text, checks each identifier, and turns the three numbers into integers.
 * The comparison looks at the numbers first and at the pre-release when they are equal. It relies
 * on the parser having refused leading zeros.
 */
#include "hl-desktop/shell/update/semantic_version.h"

#include <algorithm>
#include <tuple>

#include "hl-base/text.h"

namespace hl::desktop {
namespace {

bool is_numeric(std::string_view identifier) {
    return std::ranges::all_of(identifier, is_ascii_digit);
}

bool is_identifier(std::string_view text) {
    return !text.empty() &&
           std::ranges::all_of(text, [](char c) { return is_ascii_alphanumeric(c) || c == '-'; });
}

// "0" and "0a" pass, while "01" does not: a leading zero would break the ordering by length in
// compare_identifiers().
bool is_ordered_identifier(std::string_view text) {
    return is_identifier(text) && (!is_numeric(text) || text.size() <= 1 || text.front() != '0');
}

// Cuts what follows the first `mark` off the text, and gives its dotted identifiers.
std::vector<std::string_view> cut_identifiers(std::string_view& text, char mark) {
    const std::size_t position = text.find(mark);
    if (position == std::string_view::npos) return {};
    const std::string_view identifiers = text.substr(position + 1);
    text = text.substr(0, position);
    return split(identifiers, ".");
}

// Numbers come before words. Having no leading zeros, they are ordered by length first.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    const auto rank = [](std::string_view text) {
        // "2" gives (1, "2") and "11" gives (2, "11"), so 2 comes before 11 although its text
        // sorts later. A word gets the largest possible length, which puts it after the numbers.
        return std::tuple(is_numeric(text) ? text.size() : std::string_view::npos, text);
    };
    return rank(a) <=> rank(b);
}

}  // namespace

Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
    // Made before the cuts below shorten `text`, so that the message quotes the whole input.
    const auto invalid = fail("{} is not a version", quoted_text(text));
    // The build part has to go first, as it may hold a hyphen: in "1.0.0+build-7.01" the other
    // order would take "7.01" for a pre-release.
    const auto build = cut_identifiers(text, '+');
    const auto pre_release = cut_identifiers(text, '-');
    const auto numbers = split(text, ".");

    SemanticVersion version{.pre_release = {pre_release.begin(), pre_release.end()}};
    if (numbers.size() != version.numbers.size() || !std::ranges::all_of(numbers, is_ordered_identifier) ||
        !std::ranges::all_of(pre_release, is_ordered_identifier) ||
        !std::ranges::all_of(build, is_identifier)) {
        return invalid;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto number = parse_integer<std::uint64_t>(numbers[i]);
        // Catches what the identifier check lets through: letters, as in "1.0.x", and numbers
        // beyond 64 bits.
        if (!number) return invalid;
        version.numbers[i] = *number;
    }
    return version;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
    if (numbers != other.numbers) return numbers <=> other.numbers;
    // A release comes after its pre-releases.
    if (pre_release.empty() || other.pre_release.empty())
        return pre_release.empty() <=> other.pre_release.empty();
    // When one list is the beginning of the other, the shorter comes first: "1.0.0-a" is before
    // "1.0.0-a.2".
    return std::lexicographical_compare_three_way(pre_release.begin(), pre_release.end(),
                                                  other.pre_release.begin(), other.pre_release.end(),
                                                  compare_identifiers);
}

}  // namespace hl::desktop
