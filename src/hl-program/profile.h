// A profile is an isolated instance with its own folders and port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hl-base/result.h"

namespace hl::program {

inline constexpr std::string_view kDefaultProfile = "default";
inline constexpr std::string_view kTestingProfile = "testing";

// Carries the desktop's profile to the modules that it starts.
inline constexpr std::string_view kProfileVariable = "HL_PROFILE";

// The default profile's folder under the application data; other profiles append "-" and their name.
inline constexpr std::string_view kAppDirName = "horalog";

inline constexpr std::uint16_t kDefaultPort = 5600;
inline constexpr std::uint16_t kTestingPort = 5666;

[[nodiscard]] constexpr std::uint16_t default_port(bool testing) {
    return testing ? kTestingPort : kDefaultPort;
}

// What a name may begin with: hl-desktop wants a letter, hl-sync takes a digit as well.
enum class ProfileStart { Letter, LetterOrDigit };

// A name becomes part of folder names, so it is at most 32 lower-case ASCII letters, digits, "-" and "_".
[[nodiscard]] Result<> validate_profile_name(std::string_view name, ProfileStart start);

}  // namespace hl::program
