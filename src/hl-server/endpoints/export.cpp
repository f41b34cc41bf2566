// Downloads, each written into a staging file first, so that a failure can still be answered as one.
#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-platform/file.h"
#include "hl-server/endpoints/bucket_parameters.h"
#include "hl-server/endpoints/routes.h"
#include "hl-server/endpoints/staged_answer.h"

namespace hl::server {
namespace {

using platform::File;

// What file systems hold in one name.
constexpr std::size_t kMostNameBytes = 255;

// A name that is too long loses the end of its stem: the ending tells what the file is.
std::string cut_to_file_name(std::string name) {
    if (name.size() <= kMostNameBytes) return name;
    const std::size_t dot = name.rfind('.');
    std::string_view ending = dot == std::string::npos ? "" : std::string_view(name).substr(dot);
    if (ending.size() >= kMostNameBytes) ending = {};
    return name.substr(0, kMostNameBytes - ending.size()).append(ending);
}

// Nothing in a bucket's id may end the quoted name or the header, name a folder, or make a name that Windows
// refuses. A header carries ASCII alone, so each other character becomes one '_' as well.
std::string sanitize_attachment_name(std::string_view name) {
    std::string safe;
    while (!name.empty()) {
        const auto [c, length, valid] = utf8::decode(name);
        const bool is_printable_ascii = c >= 0x20 && c < 0x7F;
        const bool is_reserved = contains(R"(";\/:*?<>|)", name.substr(0, 1));
        safe += is_printable_ascii && !is_reserved ? name.substr(0, length) : "_";
        name.remove_prefix(length);
    }
    return cut_to_file_name(std::move(safe));
}

ApiResult<> respond_download(File staged, std::string_view name, std::string_view content_type,
                             std::string_view copy_failure) {
    HL_TRY_ASSIGN(http::Response response, respond_staged(std::move(staged), content_type, copy_failure));
    response.headers.add("Content-Disposition",
                         fmt::format("attachment; filename=\"{}\"", sanitize_attachment_name(name)));
    return response;
}

std::string single_bucket_name(std::string_view bucket_id) {
    return fmt::format("hl-bucket-export_{}.json", bucket_id);
}

ApiResult<> respond_buckets_export(const ServerState& state, std::optional<std::string_view> bucket_id,
                                   std::string_view name) {
    HL_TRY_ASSIGN(File file, File::temporary().map_error(logged_as("Failed to create export staging file")));
    HL_TRY(state.datastore.export_json(bucket_id, file).map_error(logged_as("Export stream failed")));
    HL_TRY(file.seek(0).map_error(logged_as("Failed to rewind export staging file")));
    return respond_download(std::move(file), name, kJsonType, "Export stream copy failed");
}

ApiResult<> buckets_export(Call& call) {
    HL_TRY_ASSIGN(const BucketMap buckets, or_http_error(call.state.datastore.get_buckets()));
    const std::string name =
        buckets.size() == 1 ? single_bucket_name(buckets.begin()->first) : "hl-buckets-export.json";
    return respond_buckets_export(call.state, std::nullopt, name);
}

ApiResult<> bucket_export(Call& call) {
    const std::string& bucket_id = bucket_id_param(call);
    HL_TRY(or_http_error(call.state.datastore.get_bucket(bucket_id)));
    return respond_buckets_export(call.state, bucket_id, single_bucket_name(bucket_id));
}

ApiResult<> bucket_events_get_csv(Call& call) {
    HL_TRY_ASSIGN(const auto selection, selection_params(call, Years::Any));
    const datastore::DatastoreHandle& datastore = call.state.datastore;
    const std::string& bucket_id = bucket_id_param(call);
    // A bucket that is missing or cannot be read gets the answer that every other read gives.
    HL_TRY(or_http_error(datastore.get_events(bucket_id, {selection.start, selection.end, 1})));

    HL_TRY_ASSIGN(File file, File::temporary().map_error(logged_as("Failed to create CSV staging file")));
    HL_TRY(datastore.export_csv(bucket_id, selection, file)
               .map_error(logged_as("CSV export serialization failed")));
    HL_TRY(file.seek(0).map_error(logged_as("CSV staging rewind failed")));
    return respond_download(std::move(file), fmt::format("hl-events-export-{}.csv", bucket_id), "text/csv",
                            "CSV export copy failed");
}

}  // namespace

std::vector<Route> bucket_export_routes() {
    return {
        {"GET", "/<bucket_id>/export", bucket_export},
        {"GET", "/<bucket_id>/export/csv", bucket_events_get_csv},
    };
}

std::vector<Route> export_routes() {
    return {{"GET", "/", buckets_export}};
}

}  // namespace hl::server
