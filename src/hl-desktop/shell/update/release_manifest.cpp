/*
 * Decides from a release manifest in JSON whether there is an update for one platform. The outcome
 * has three forms: an Update, an empty optional when the running version is as new or newer, or an
 * error. The signature is only passed along here, not checked.
 */
#include "hl-desktop/shell/update/release_manifest.h"

#include <map>

#include "hl-base/json_reader.h"
#include "hl-base/record.h"
#include "hl-desktop/shell/update/semantic_version.h"

namespace hl::desktop {
namespace {

struct Download {
    std::string url;
    std::string signature;
};

struct ReleaseManifest {
    std::string version;
    std::optional<std::string> notes;
    // std::less<> lets find take the platform as a string_view without building a string.
    std::map<std::string, Download, std::less<>> platforms;
};

bool read(record::Source& in, Download& download) {
    return read_record(in, "Download", record::required("url", download.url),
                       record::required("signature", download.signature));
}

bool read(record::Source& in, ReleaseManifest& manifest) {
    return read_record(in, "ReleaseManifest", record::required("version", manifest.version),
                       record::nullable("notes", manifest.notes),
                       record::required("platforms", manifest.platforms));
}

}  // namespace

Result<std::optional<Update>> find_update(std::string_view manifest_text, std::string_view running_version,
                                          std::string_view platform) {
    auto manifest = json::from_text<ReleaseManifest>(manifest_text);
    if (!manifest) return fail("the release manifest is malformed: {}", manifest.error());
    // The v is dropped from the stored version too, so v1.4.0 is compared and returned as 1.4.0.
    // running_version gets no such treatment.
    if (manifest->version.starts_with('v')) manifest->version.erase(0, 1);

    HL_TRY_ASSIGN(const auto latest, SemanticVersion::parse(manifest->version));
    HL_TRY_ASSIGN(const auto running, SemanticVersion::parse(running_version));
    // Comes before the platform lookup, so a release that is not newer gives no error for lacking
    // this platform.
    if (latest <= running) return std::nullopt;

    const auto entry = manifest->platforms.find(platform);
    if (entry == manifest->platforms.end()) return fail("the release has no download for {}", platform);
    return Update{manifest->version, manifest->notes, entry->second.url, entry->second.signature};
}

}  // namespace hl::desktop
