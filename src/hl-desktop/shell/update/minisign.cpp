/*
 * Parses a minisign public key and checks a download against a signature file. Both arrive as the
 * Base64 of a text file whose second line holds Base64 again, so file_lines unwraps the outer
 * layer and decode_base64 the inner one. Input that is not Base64 becomes empty on the way, and
 * the size checks in parse and verify turn that into errors. parse also starts libsodium, and a
 * key is built nowhere else, so a key in hand means that the library is ready.
 */
#include "hl-desktop/shell/update/minisign.h"

#include <sodium.h>

#include <optional>
#include <vector>

#include "hl-base/text.h"

namespace hl::desktop {
namespace {

// A key and a signature each begin with two letters for the algorithm and the key's identifier.
constexpr std::size_t kAlgorithmSize = 2;
constexpr std::size_t kIdSize = 8;
constexpr std::size_t kHeadSize = kAlgorithmSize + kIdSize;
constexpr std::string_view kSignsContent = "Ed";
// A record that begins with this signs the BLAKE2b digest of the content, not the content itself.
constexpr std::string_view kSignsDigest = "ED";

const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Empty for what is not Base64.
std::string decode_base64(std::string_view text) {
    // Base64 never decodes to more bytes than it has characters, so the text's own length is room
    // enough.
    std::string bytes(text.size(), '\0');
    std::size_t size = 0;
    const int status =
        sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), " \r\n", &size, nullptr, sodium_base64_VARIANT_ORIGINAL);
    bytes.resize(status == 0 ? size : 0);
    return bytes;
}

// The file's first `count` lines; those that it lacks are empty.
std::vector<std::string> file_lines(std::string_view base64_file, std::size_t count) {
    const std::string file = replace_all(decode_base64(base64_file), "\r\n", "\n");
    const auto views = split(file, "\n");
    std::vector<std::string> lines(views.begin(), views.end());
    // Lets callers index a fixed line without a check, even in a truncated file.
    lines.resize(count);
    return lines;
}

std::string blake2b(std::string_view content) {
    std::string digest(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(), bytes_of(content),
                       content.size(), nullptr, 0);
    return digest;
}

}  // namespace

Result<MinisignKey> MinisignKey::parse(std::string_view base64_file) {
    if (sodium_init() < 0) return fail("the cryptography library cannot start");
    const std::string key = decode_base64(file_lines(base64_file, 2)[1]);
    // 10 bytes of head and 32 of key make 42. has_signed hands key_ to libsodium without a length,
    // so the size must be settled here.
    if (key.size() != kHeadSize + crypto_sign_PUBLICKEYBYTES || !key.starts_with(kSignsContent)) {
        return fail("the public key is malformed");
    }
    return MinisignKey(key.substr(kAlgorithmSize, kIdSize), key.substr(kHeadSize));
}

Result<> MinisignKey::verify(std::string_view content, std::string_view base64_signature_file) const {
    const auto lines = file_lines(base64_signature_file, 4);
    const std::string record = decode_base64(lines[1]);
    std::string_view comment = lines[2];
    const std::string comment_signature = decode_base64(lines[3]);
    const bool of_digest = record.starts_with(kSignsDigest);
    // A record has 10 + 64 = 74 bytes. consume_prefix also strips the label from comment, since
    // the second signature covers only the text after it.
    if (record.size() != kHeadSize + crypto_sign_BYTES || !(of_digest || record.starts_with(kSignsContent)) ||
        !consume_prefix(comment, "trusted comment: ") || comment_signature.size() != crypto_sign_BYTES) {
        return fail("the signature is malformed");
    }
    if (record.substr(kAlgorithmSize, kIdSize) != id_) return fail("the signature was made with another key");

    const std::string signature = record.substr(kHeadSize);
    const bool content_is_signed =
        of_digest ? has_signed(blake2b(content), signature) : has_signed(content, signature);
    // The second signature covers the first one followed by the comment, so the comment cannot be
    // changed or moved to another signature.
    if (!content_is_signed || !has_signed(signature + std::string(comment), comment_signature)) {
        return fail("the signature does not match the download");
    }
    return {};
}

bool MinisignKey::has_signed(std::string_view message, std::string_view signature) const {
    return crypto_sign_verify_detached(bytes_of(signature), bytes_of(message), message.size(),
                                       bytes_of(key_)) == 0;
}

}  // namespace hl::desktop
