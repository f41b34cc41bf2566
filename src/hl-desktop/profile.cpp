#include "hl-desktop/profile.h"

#include <algorithm>
#include <vector>

#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-platform/environment.h"
#include "hl-program/profile.h"

namespace hl::desktop {
namespace {

using program::kDefaultProfile;
using program::kTestingProfile;

Result<std::string> validated(std::string name) {
    HL_TRY(program::validate_profile_name(name, program::ProfileStart::Letter));
    return name;
}

// Quotes and the <string> tags of a property list are no part of a word.
std::vector<std::string> command_words(std::string_view command) {
    std::vector<std::string> words(1);
    while (!command.empty()) {
        const utf8::Decoded next = utf8::decode(command);
        const std::string_view character = command.substr(0, next.length);
        if (is_white_space(next.code_point) || contains("\"'<>", character)) {
            words.emplace_back();
        } else {
            words.back() += character;
        }
        command.remove_prefix(next.length);
    }
    std::erase_if(
        words, [](const std::string& word) { return word.empty() || word == "string" || word == "/string"; });
    return words;
}

}  // namespace

Result<std::string> resolve_profile(const std::optional<std::string>& option, bool testing) {
    if (option) {
        HL_TRY_ASSIGN(std::string name, validated(*option));
        if (testing && name != kTestingProfile) {
            return fail("--testing conflicts with --profile {}: --testing is an alias for --profile testing",
                        name);
        }
        return name;
    }
    if (testing) return std::string(kTestingProfile);
    const std::string inherited = platform::get_env(program::kProfileVariable).value_or("");
    return inherited.empty() ? std::string(kDefaultProfile) : validated(inherited);
}

std::string current_profile() {
    return resolve_profile(std::nullopt, false).value_or(std::string(kDefaultProfile));
}

bool command_selects_profile(std::string_view command, std::string_view profile) {
    const std::vector<std::string> words = command_words(command);
    const auto selects = [&](const std::string& word, const std::string& next) {
        return word == "--profile" && next == profile;
    };
    return profile != kDefaultProfile && std::ranges::adjacent_find(words, selects) != words.end();
}

}  // namespace hl::desktop
