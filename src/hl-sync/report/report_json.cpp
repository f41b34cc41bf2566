/*
 * Writes a report as JSON and reads it back. Writing checks the peers' paths first and then
 * streams the members in a fixed order. Reading starts at `SyncReport`, and the record reader
 * picks the `read` overload for each nested type by its argument. `PeerOutcome` takes a path of
 * its own: its parts are first gathered into a `TaggedValue`, and its detail is picked out once
 * the kind is known.
 */
#include "hl-sync/report/report_json.h"

#include <algorithm>

#include "hl-base/json_writer.h"
#include "hl-platform/path.h"

namespace hl::sync {
namespace {

// An outcome is an object whose tag says which other member it has. The tables go by `PeerOutcome::Kind`.
constexpr std::string_view kTag = "kind";
// The order must be that of the enumerators, because `write_outcome` casts a kind to an index and
// `read` casts an index back. Index 1, for example, is `Kind::Skipped`, written as "skipped" with
// its detail under "reason".
constexpr std::array<std::string_view, 3> kOutcomeTags = {"imported", "skipped", "failed"};
// The enumerators' own names, which appear in error messages and not in the stored report.
constexpr std::array<std::string_view, 3> kOutcomeNames = {"Imported", "Skipped", "Failed"};
// An empty name means that the kind has no detail, which both the writer and the two
// `detail_from_` functions test for.
constexpr std::array<std::string_view, 3> kDetailMembers = {"", "reason", "error"};

void write_bucket(json::Writer& out, const BucketReport& bucket) {
    out.begin_object().member("bucket_id", bucket.bucket_id).member("events_new", bucket.events_new);
    out.member("resumed_at", bucket.resumed_at).member("events_replaced", bucket.events_replaced);
    out.member("events_removed", bucket.events_removed).end_object();
}

// The detail of an imported peer is not written, so a text left there would be lost on reading
// back.
void write_outcome(json::Writer& out, const PeerOutcome& outcome) {
    const auto kind = static_cast<std::size_t>(outcome.kind);
    out.begin_object().member(kTag, kOutcomeTags[kind]);
    if (!kDetailMembers[kind].empty()) out.member(kDetailMembers[kind], outcome.detail);
    out.end_object();
}

void write_peer(json::Writer& out, const PeerReport& peer) {
    out.begin_object().member("device_id", peer.device_id).member("hostname", peer.hostname);
    // The key "outcome" is written while the first argument is evaluated, so the object that
    // `write_outcome` begins becomes that key's value.
    write_outcome(out.member("path", platform::path_bytes(peer.path)).key("outcome"), peer.outcome);
    out.key("buckets").list(peer.buckets, write_bucket).end_object();
}

// The tag may stand last, so whatever else an outcome holds is set aside until the end.
struct TaggedValue {
    // An index into the outcome tables, empty until the tag has been read. That emptiness is also
    // how a second tag or a missing one is noticed.
    std::optional<std::size_t> kind;
    std::vector<json::Member> others;  // without keys when read from an array
};

// Members other than the tag are kept as plain JSON values, because which of them matters, and
// that it must be a string, is known only with the kind.
bool read_tagged_object(json::Reader& in, TaggedValue& tagged) {
    return read_members(in, [&](std::string_view key) {
        if (key != kTag)
            return record::read(in, tagged.others.emplace_back(json::Member{std::string(key), {}}).value);
        if (tagged.kind) return in.reject_container(fmt::format("duplicate field `{}`", kTag));
        return read_variant_name(in, kOutcomeTags, tagged.kind.emplace());
    });
}

// In an array the tag has to be the first element, and what follows is kept in order: `["failed",
// "how"]` gives kind 2 and one further element.
bool read_tagged_array(json::Reader& in, TaggedValue& tagged) {
    return read_elements(in, [&] {
        if (tagged.kind) return record::read(in, tagged.others.emplace_back().value);
        return read_variant_name(in, kOutcomeTags, tagged.kind.emplace());
    });
}

// Keeps the message alone. The caller hands it to the reader, which adds the position in the text.
Result<std::string> text_of(const json::Value& value) {
    return json::from_value<std::string>(value).map_error(
        [](const json::Error& error) { return error.message; });
}

// Members that the kind does not use are ignored, whatever their type. With `{"kind": "skipped",
// "error": 1, "reason": "why"}` the number is passed over and "why" is returned, while a missing
// or repeated "reason" is an error.
Result<std::string> detail_from_members(std::size_t kind, std::span<const json::Member> members) {
    const std::string_view name = kDetailMembers[kind];
    if (name.empty()) return "";
    std::optional<std::string> detail;
    for (const json::Member& member : members) {
        if (member.key != name) continue;
        if (detail) return fail("duplicate field `{}`", name);
        HL_TRY_ASSIGN(detail, text_of(member.value));
    }
    if (!detail) return fail("missing field `{}`", name);
    return *detail;
}

// Unlike the members of an object, surplus elements are errors: an imported outcome takes none
// after the tag, the other kinds exactly one.
Result<std::string> detail_from_elements(std::size_t kind, std::span<const json::Member> elements) {
    if (kDetailMembers[kind].empty()) {
        if (elements.empty()) return "";
        return fail("invalid length {}, expected 0 elements in sequence", elements.size());
    }
    if (elements.empty()) {
        return fail("invalid length 0, expected struct variant PeerOutcome::{} with 1 element",
                    kOutcomeNames[kind]);
    }
    // The element's type is checked before the count, so `["skipped", 1, 2]` is reported for its
    // number and not for its length.
    HL_TRY_ASSIGN(std::string detail, text_of(elements.front().value));
    if (elements.size() > 1)
        return fail("invalid length {}, expected 1 element in sequence", elements.size());
    return detail;
}

bool read_path(json::Reader& in, std::filesystem::path& path) {
    std::string_view text;
    if (!read_text(in, text, "path string")) return false;
    path = platform::path_from_utf8(text);
    return true;
}

}  // namespace

// The record reader finds these by their arguments, which it could not in the anonymous namespace.

static bool read(json::Reader& in, SyncMode& mode) {
    // The index follows `kSyncModeNames`, so that table and the enumerators of `SyncMode` must
    // keep the same order for the cast below to be right.
    std::size_t index = 0;
    if (!in.read_unit_variant(kSyncModeNames, index)) return false;
    mode = static_cast<SyncMode>(index);
    return true;
}

// Accepts the object form that `write_outcome` produces and an array form as well. `outcome` is
// assigned at the very end, so a failed read leaves it unchanged.
static bool read(json::Reader& in, PeerOutcome& outcome) {
    record::Token token;
    if (!in.next(token)) return false;
    const bool is_object = token.kind == json::Kind::Object;
    if (!is_object && token.kind != json::Kind::Array) {
        return in.invalid_type(token, "internally tagged enum PeerOutcome");
    }

    TaggedValue tagged;
    if (!(is_object ? read_tagged_object(in, tagged) : read_tagged_array(in, tagged))) return false;
    // This comes before the lookup of the detail, which uses the kind as a table index.
    if (!tagged.kind) return in.reject(fmt::format("missing field `{}`", kTag));

    auto detail = (is_object ? detail_from_members : detail_from_elements)(*tagged.kind, tagged.others);
    if (!detail) return in.reject_container(std::move(detail.error()));
    outcome = {static_cast<PeerOutcome::Kind>(*tagged.kind), std::move(*detail)};
    return true;
}

static bool read(json::Reader& in, BucketReport& bucket) {
    // The two edit counts fall back to defaults, so that reports stored without them still load.
    // Dropping a default would make `status` fail on such a file.
    return read_record(in, "BucketReport", record::required("bucket_id", bucket.bucket_id),
                       record::required("events_new", bucket.events_new),
                       record::nullable("resumed_at", bucket.resumed_at),
                       record::defaulted("events_replaced", bucket.events_replaced),
                       record::defaulted("events_removed", bucket.events_removed));
}

static bool read(json::Reader& in, PeerReport& peer) {
    // The path has a reader of its own because it arrives as text and has to be converted.
    return read_record(in, "PeerReport", record::required("device_id", peer.device_id),
                       record::required("hostname", peer.hostname),
                       record::required("path", [&] { return read_path(in, peer.path); }),
                       record::required("outcome", peer.outcome), record::required("buckets", peer.buckets));
}

static bool read(json::Reader& in, SyncReport& report) {
    return read_record(in, "SyncReport", record::required("started", report.started),
                       record::required("finished", report.finished), record::required("mode", report.mode),
                       record::required("peers", report.peers), record::required("pushed", report.pushed),
                       record::defaulted("warnings", report.warnings));
}

Result<std::string> serialize_sync_report(const SyncReport& report) {
    // Checked before anything is written, since `write_peer` has no way to report a failure. One
    // bad path fails the whole report, not just that peer.
    if (std::ranges::any_of(report.peers,
                            [](const PeerReport& peer) { return !platform::path_to_utf8(peer.path); })) {
        return fail("path contains invalid UTF-8 characters");
    }
    std::string text;
    json::Writer out(text, json::Style::Pretty);
    out.begin_object().member("started", report.started).member("finished", report.finished);
    out.member("mode", mode_name(report.mode));
    out.key("peers").list(report.peers, write_peer);
    out.key("pushed").list(report.pushed, write_bucket);
    out.member("warnings", report.warnings).end_object();
    return text;
}

Result<SyncReport, json::Error> parse_sync_report(std::string_view text) {
    return json::from_text<SyncReport>(text);
}

}  // namespace hl::sync
