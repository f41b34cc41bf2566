#pragma once

#include <string>

#include "hl-base/json_reader.h"

namespace hl::notify {

// A value of the server's settings store, whose messages have their own word for null.
class SettingSource final : public json::ValueSource {
public:
    using ValueSource::ValueSource;

    [[nodiscard]] std::string describe(const record::Token& token) const override {
        return token.kind == json::Kind::Null ? "unit value" : ValueSource::describe(token);
    }
};

template <class T>
[[nodiscard]] Result<T, json::Error> from_setting(const json::Value& value) {
    return json::read_document<T>(SettingSource(value));
}

}  // namespace hl::notify
