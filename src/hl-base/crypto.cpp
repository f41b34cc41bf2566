/*
 * Hashes, makes random identifiers and compares texts with libsodium, keeping no state of its own.
 */
#include "hl-base/crypto.h"

#include <fmt/format.h>
#include <sodium.h>

#include <cstdlib>
#include <span>

namespace hl {

Sha256Digest sha256(std::string_view bytes) {
    Sha256Digest digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return digest;
}

std::string random_uuid() {
    if (sodium_init() < 0) std::abort();  // the system has no source of randomness
    std::array<std::uint8_t, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // The low four bits stay random: 0xAB becomes 0x4B.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4
    // The top two bits become 10, so 0xFF turns into 0xBF.
    bytes[8] = (bytes[8] & 0x3F) | 0x80;  // the standard variant
    const auto group = [&](std::size_t at, std::size_t count) {
        return fmt::join(std::span(bytes).subspan(at, count), "");
    };
    return fmt::format("{:02x}-{:02x}-{:02x}-{:02x}-{:02x}", group(0, 4), group(4, 2), group(6, 2),
                       group(8, 2), group(10, 6));
}

bool constant_time_equals(std::string_view a, std::string_view b) {
    // Texts of different lengths return at once. Empty ones are settled before their pointers,
    // which may be null, are passed on.
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace hl
