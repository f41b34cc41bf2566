// Checks detached signatures in minisign's format. Key and signature are each the Base64 of the whole file
// that minisign writes.
#pragma once

#include <string>
#include <string_view>

#include "hl-base/result.h"

namespace hl::desktop {

class MinisignKey {
public:
    [[nodiscard]] static Result<MinisignKey> parse(std::string_view base64_file);

    [[nodiscard]] Result<> verify(std::string_view content, std::string_view base64_signature_file) const;

private:
    MinisignKey(std::string_view id, std::string_view key) : id_(id), key_(key) {}

    [[nodiscard]] bool has_signed(std::string_view message, std::string_view signature) const;

    std::string id_;
    std::string key_;
};

}  // namespace hl::desktop
