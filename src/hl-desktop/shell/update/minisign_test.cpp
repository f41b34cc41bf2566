/*
 * Checks parse and verify against fixed keys and signatures: what must be accepted, and what must
 * be refused, in several cases with the exact message.
 */
#include "hl-desktop/shell/update/minisign.h"

#include "hl-desktop/shell/update/signed_release_test.h"
#include "support/results.h"

namespace hl::desktop {
namespace {

using test::error_of;
using test::must;

// Well formed, but with another identifier than kPublicKey, so parse takes it and verify stops
// before any cryptographic check.
constexpr const char* kOtherKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNThFNUMyRkU4QTcxNDMyMApSV1FnUTNHSy9zTGxXRTQwMVg2"
    "c3FWQkFSUm85M3NvY1VyUTNVWjl2UTRCazdaRDQ3aXlwMWYvcAo=";

constexpr const char* kLegacySignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IGMKUldRZ2g1QlR0UCtxc2RqajU1cmtEaTdxRktNUi9QaU9hbkFUQndvejRTMkhXWmZ5Z2xEeEx3"
    "NXM5YkY4QWZYTnFlUzJEclhXbGdRcmN1K0JkU01NdlR0YjdEVWNFVVJEMHdNPQp0cnVzdGVkIGNvbW1lbnQ6IHQKUndSOWlkb1U1"
    "S2NKNHFZWlh1VDhKRlQ4YkdMeWIrRUF0dXRUcTdnWHp6RWloNkhKRzNBcW9XempVbXBZc0NqVldrQ0FscnVRbFBicWI5ZzhrUFJP"
    "RHc9PQo=";

constexpr const char* kSignatureWithChangedComment =
    "dW50cnVzdGVkIGNvbW1lbnQ6IGMKUlVRZ2g1QlR0UCtxc1FvS29SSDFROVVNcXhRcHAxeThDZWRaWkxRSzNmNG9LWlpKR3NoRU4r"
    "ZXJNZ1hZN3VWNnVxMG1tL1FpVDNJSHJjMnVtNEdsN1ozMlRVNGNabVJBMWdNPQp0cnVzdGVkIGNvbW1lbnQ6IHUKWjFGRFRpRjBk"
    "UkpaWjNiaitJUkVSMk9CYnFyeFZtc3Y3YXp0WUxRQktDWXVqaElHRlRudjloL1dQVmxwdGY4MDdzWllzVnZ0Njd3Z2hERVNBZ1A2"
    "QWc9PQo=";

TEST(Minisign, AcceptsBothKindsOfSignatureForTheSignedContentOnly) {
    const auto key = must(MinisignKey::parse(kPublicKey));
    // One signature covers the content and the other its digest, so the loop takes both branches
    // of verify.
    for (const char* signature : {kSignature, kLegacySignature}) {
        must(key.verify(kInstaller, signature));
        EXPECT_EQ(error_of(key.verify("the installeR", signature)),
                  "the signature does not match the download");
    }
    EXPECT_FALSE(key.verify(kInstaller, kSignatureWithChangedComment));
    EXPECT_EQ(error_of(must(MinisignKey::parse(kOtherKey)).verify(kInstaller, kSignature)),
              "the signature was made with another key");
}

TEST(Minisign, RefusesWhatIsMalformedOrCutShort) {
    const auto key = must(MinisignKey::parse(kPublicKey));
    const std::string_view signature = kSignature;
    // A length that is no multiple of four is not Base64 and decodes to nothing; the other cuts
    // lose the file's end, so the comment's signature no longer comes out whole. The longest
    // prefix tried lacks nine characters.
    for (std::size_t size = 0; size + 8 < signature.size(); ++size) {
        EXPECT_EQ(error_of(key.verify(kInstaller, signature.substr(0, size))), "the signature is malformed");
    }
    // kSignature is itself Base64 of a file, but its second line decodes to 74 bytes where a key
    // has 42.
    for (const char* text : {"", "not Base64!", kSignature}) EXPECT_FALSE(MinisignKey::parse(text));
}

}  // namespace
}  // namespace hl::desktop
