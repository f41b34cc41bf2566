// Named JSON values that the dashboard and the modules share.
#include "hl-base/text.h"
#include "hl-datastore/privacy_filter.h"
#include "hl-server/endpoints/api_json.h"
#include "hl-server/endpoints/routes.h"

namespace hl::server {
namespace {

constexpr ApiJson<json::Value> kValueBody{json::parse, "Value",
                                          log::Target("hl_server::endpoints::settings::_")};

// Keeps the datastore's own rows of the key-value table out of reach.
constexpr std::string_view kKeyPrefix = "settings.";
constexpr std::size_t kMaxNameLength = 127;

ApiResult<std::string> settings_key(const Call& call) {
    const std::string& name = call.arguments[0];
    if (name.size() > kMaxNameLength) return fail(HttpErrorJson{400, "Too long key"});
    return fmt::format("{}{}", kKeyPrefix, name);
}

ApiResult<json::Value> parse_stored(std::string_view key, std::string_view text) {
    return json::parse(text).map_error([key](const json::Error& error) {
        return HttpErrorJson{500, fmt::format("The stored value of '{}' is not valid JSON: {}", key, error)};
    });
}

// A list that does not load would never be in force: the earlier rules would go on until the next start, and
// none after it, while the user took the new ones for set.
ApiResult<> refuse_faulty_privacy_rules(std::string_view key, std::string_view text) {
    if (key != datastore::kPrivacyFiltersKey) return {};
    if (auto rules = datastore::parse_privacy_filter_rules(text); !rules)
        return fail(HttpErrorJson{400, std::move(rules.error())});
    return {};
}

ApiResult<> settings_get(Call& call) {
    HL_TRY_ASSIGN(const auto rows,
                  or_http_error(call.state.datastore.get_key_values(fmt::format("{}%", kKeyPrefix))));
    json::Object settings;
    for (const auto& [key, text] : rows) {
        std::string_view name = key;
        consume_prefix(name, kKeyPrefix);
        HL_TRY_ASSIGN(json::Value value, parse_stored(key, text));
        settings.set(name, std::move(value));
    }
    return respond_json(json::to_text(settings));
}

ApiResult<> setting_get(Call& call) {
    HL_TRY_ASSIGN(const std::string key, settings_key(call));
    const auto text = call.state.datastore.get_key_value(key);
    if (!text && text.error().kind == datastore::DatastoreError::Kind::NoSuchKey) return respond_json("null");
    if (!text) return fail(datastore_error_response(text.error()));
    HL_TRY_ASSIGN(const json::Value value, parse_stored(key, *text));
    return respond_json(json::to_text(value));
}

ApiResult<> setting_set(Call& call) {
    HL_TRY_ASSIGN(const json::Value value, kValueBody.read(call));
    HL_TRY_ASSIGN(const std::string key, settings_key(call));
    const std::string text = json::to_text(value);
    HL_TRY(refuse_faulty_privacy_rules(key, text));
    // The datastore puts new privacy rules in force with the write itself, which it commits before it
    // answers.
    HL_TRY(or_http_error(call.state.datastore.set_key_value(key, text)));
    return http::Response{.status = 201};
}

ApiResult<> setting_delete(Call& call) {
    HL_TRY_ASSIGN(const std::string key, settings_key(call));
    HL_TRY(or_http_error(call.state.datastore.delete_key_value(key)));
    return http::Response();
}

}  // namespace

std::vector<Route> settings_routes() {
    return {
        {"GET", "/", settings_get},
        {"GET", "/<key>", setting_get},
        {"POST", "/<key>", setting_set, kJsonType},
        {"DELETE", "/<key>", setting_delete},
    };
}

}  // namespace hl::server
