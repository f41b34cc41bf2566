/*
 * Turns the server's settings into category rules and an always-active pattern. A request for
 * rules goes through a cache shared by threads, and on a miss to the server; a failure becomes an
 * empty list, which is cached like any other answer. Only the last step, `get_categories`,
 * replaces an empty list with the built-in rules. The pattern bypasses the cache and is fetched at
 * each call.
 */
#include "hl-notify/categories.h"

#include "hl-base/text.h"
#include "hl-notify/log_target.h"
#include "hl-notify/setting.h"

namespace hl::notify {
namespace {

constexpr Duration kCacheLifetime = std::chrono::minutes(5);

bool read_rule(record::Source& in, client::CategorySpec& rule) {
    return read_record(in, "CategorySpec", record::required("type", rule.type),
                       record::defaulted("regex", rule.regex),
                       record::defaulted("ignore_case", rule.ignore_case));
}

}  // namespace

// A class without a name or a rule does not read, while `id` and `data` may be missing. Fields not
// listed here are ignored.
bool read(record::Source& in, ClassSetting& setting) {
    return read_record(in, "ClassSetting", record::defaulted("id", setting.id),
                       record::required("name", setting.name),
                       record::required("rule", [&] { return read_rule(in, setting.rule); }),
                       record::defaulted("data", setting.data));
}

// Each path runs from the top category down, so Programming lies under Work. The two helpers
// differ in `ignore_case` alone: "reddit" also stands for "Reddit", but "vim" does not stand for
// "VIM".
std::vector<client::CategoryRule> default_categories() {
    const auto exact = [](const char* regex) { return client::CategorySpec{"regex", regex, false}; };
    const auto any_case = [](const char* regex) { return client::CategorySpec{"regex", regex, true}; };
    return {
        {{"Work"}, exact("Google Docs|libreoffice|ReText")},
        {{"Work", "Programming"},
         exact("GitHub|Stack Overflow|BitBucket|Gitlab|vim|Spyder|kate|Ghidra|Scite")},
        {{"Work", "Programming", "Horalog"}, any_case("Horalog|hl-")},
        {{"Work", "Image"}, exact("Gimp|Inkscape")},
        {{"Work", "Video"}, exact("Kdenlive")},
        {{"Work", "Audio"}, exact("Audacity")},
        {{"Work", "3D"}, exact("Blender")},
        {{"Media", "Games"}, exact("Minecraft|RimWorld")},
        {{"Media", "Video"}, exact("YouTube|Plex|VLC")},
        {{"Media", "Social Media"}, any_case("reddit|Facebook|Twitter|Instagram|devRant")},
        {{"Media", "Music"}, any_case("Spotify|Deezer")},
        {{"Comms", "IM"}, exact("Messenger|Telegram|Signal|WhatsApp|Rambox|Slack|Riot|Discord|Nheko")},
        {{"Comms", "Email"}, exact("Gmail|Thunderbird|mutt|alpine")},
    };
}

// The first lock ends with the `if`, so that a slow request does not block other threads. Two
// threads that both find the cache stale may therefore both ask, and the later to finish leaves
// its answer in the cache.
std::vector<ClassSetting> CategoryRules::load_categories() {
    if (const std::lock_guard lock(mutex_); cache_ && clock_.is_within(cache_->fetched, kCacheLifetime)) {
        return cache_->classes;
    }
    std::vector<ClassSetting> classes = fetch_classes();
    const std::lock_guard lock(mutex_);
    // The lifetime counts from the answer, not from the request.
    cache_ = Cached{clock_.now(), classes};
    return classes;
}

std::vector<ClassSetting> CategoryRules::fetch_classes() const {
    const auto setting = client_.get_setting("classes");
    if (!setting) {
        kLog.warn("Failed to get classes from server");
        return {};
    }
    // A null setting counts as not set and is no cause for a warning.
    if (setting->is_null()) return {};
    auto classes = from_setting<std::vector<ClassSetting>>(*setting);
    if (!classes) {
        kLog.warn("Failed to deserialize classes setting: {}", classes.error());
        return {};
    }
    return std::move(*classes);
}

std::vector<client::CategoryRule> CategoryRules::get_categories() {
    std::vector<client::CategoryRule> rules;
    // The list is this call's own copy, so moving out of its items leaves the cache intact.
    for (ClassSetting& setting : load_categories())
        rules.push_back({std::move(setting.name), std::move(setting.rule)});
    return rules.empty() ? default_categories() : rules;
}

std::optional<std::string> CategoryRules::get_always_active_pattern() const {
    const auto setting = client_.get_setting("always_active_pattern");
    if (!setting) {
        kLog.warn("Failed to fetch always_active_pattern: {}", setting.error().text_with_cause());
        return std::nullopt;
    }
    const std::string* text = setting->as_string();
    // A value that is not a string, such as 5, counts as not set, and so does one that is blank.
    if (text == nullptr || trim(*text).empty()) return std::nullopt;
    return std::string(trim(*text));
}

}  // namespace hl::notify
