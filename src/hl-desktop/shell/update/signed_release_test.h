// Made with minisign, and a key that has been thrown away.
#pragma once

namespace hl::desktop {

// The exact bytes that kSignature covers: with one of them changed, verification fails.
inline constexpr const char* kInstaller = "the installer";

// Has to stay paired with kSignature, which no other key verifies.
inline constexpr const char* kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQjFBQUZGQjQ1MzkwODcyMApSV1FnaDVCVHRQK3FzY0R6Sndo"
    "RUVXTmRSbml4ZmxZTnMwY2c4T09WbDJuVHRBZEg4dG56R2dJego=";

// Stands in the tests' manifests as it is, without further encoding.
inline constexpr const char* kSignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IGMKUlVRZ2g1QlR0UCtxc1FvS29SSDFROVVNcXhRcHAxeThDZWRaWkxRSzNmNG9LWlpKR3NoRU4r"
    "ZXJNZ1hZN3VWNnVxMG1tL1FpVDNJSHJjMnVtNEdsN1ozMlRVNGNabVJBMWdNPQp0cnVzdGVkIGNvbW1lbnQ6IHQKWjFGRFRpRjBk"
    "UkpaWjNiaitJUkVSMk9CYnFyeFZtc3Y3YXp0WUxRQktDWXVqaElHRlRudjloL1dQVmxwdGY4MDdzWllzVnZ0Njd3Z2hERVNBZ1A2"
    "QWc9PQo=";

}  // namespace hl::desktop
