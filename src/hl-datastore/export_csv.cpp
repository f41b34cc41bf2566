/*
 * Turns the selected events of one bucket into CSV. The scan is run twice: a first pass over the
 * data texts settles the columns, because the header has to stand before the first record, and a
 * second pass writes a record for each readable event. Both passes use the same planned scan, so
 * columns come from selected events. Records gather in the stream's buffer, which is emptied into
 * the file during the reading; the rest goes out with the final flush.
 */
#include <algorithm>
#include <vector>

#include "hl-base/text.h"
#include "hl-datastore/export.h"
#include "hl-datastore/export_stream.h"

namespace hl::datastore {
namespace {

constexpr std::size_t kMostDataColumns = 32;
constexpr std::string_view kWriteCsv = "write CSV export";

using Fields = std::vector<std::string>;

// The keys that get a column, in the order in which they first occur. None when there are too many.
using DataKeys = std::optional<Fields>;

bool includes(const Fields& fields, std::string_view field) {
    return std::ranges::find(fields, field) != fields.end();
}

// Window titles come from anywhere, and a spreadsheet would run one that looks like a formula.
std::string csv_escape_field(std::string field) {
    // The first character after leading blanks decides. The apostrophe goes before the blanks, and
    // before the quoting is done, so that it ends up inside the quotes: `+a,b` becomes `"'+a,b"`.
    const std::size_t first = field.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && contains("=+-@", std::string_view(field).substr(first, 1))) {
        field.insert(0, 1, '\'');
    }
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    return fmt::format("\"{}\"", replace_all(field, "\"", "\"\""));
}

void append_record(std::string& out, Fields fields) {
    std::string_view separator;
    for (std::string& field : fields) {
        out += std::exchange(separator, ",");
        out += csv_escape_field(std::move(field));
    }
    out += "\r\n";
}

Fields csv_export_columns(const DataKeys& keys) {
    Fields columns{"id", "timestamp", "duration"};
    // A key that clashes with an earlier column gets `data.` in front until it is unique: when
    // `data.id` is taken, the key `id` becomes `data.data.id`. Without a key list, a single `data`
    // column takes its place.
    for (std::string name : keys.value_or(Fields{"data"})) {
        while (includes(columns, name)) name.insert(0, "data.");
        columns.push_back(std::move(name));
    }
    return columns;
}

// The sign is written apart because -0.5 s has 0 whole seconds, which would lose it; the result is
// `-0.500000000`.
std::string duration_field(Duration duration) {
    return fmt::format("{}{}.{:09}", duration < Duration() ? "-" : "", std::abs(duration.whole_seconds()),
                       std::abs(duration.nanos() % kNanosPerSecond));
}

// A missing key gives an empty field, while a JSON null gives `null`.
std::string data_field(const json::Value* value) {
    if (value == nullptr) return {};
    const std::string* const text = value->as_string();
    return text != nullptr ? *text : json::to_text(*value);
}

// The order must match that of `csv_export_columns`.
Fields event_fields(const Event& event, const DataKeys& keys) {
    Fields fields{std::to_string(*event.id), format_timestamp_rfc3339(event.timestamp),
                  duration_field(event.duration)};
    if (keys) {
        for (const std::string& key : *keys) fields.push_back(data_field(event.data->find(key)));
    } else {
        fields.push_back(json::to_text(*event.data));
    }
    return fields;
}

DatastoreResponse<DataKeys> find_data_keys(sqlite::Connection& connection, const EventScan& scan) {
    HL_TRY_ASSIGN(auto rows,
                  scan.select(connection, "data").map_error(failed_to("prepare CSV export key pass")));
    Fields keys;
    // Ends at the 33rd distinct key without reading further rows; with exactly 32, all rows are
    // read and the keys are kept.
    while (keys.size() <= kMostDataColumns) {
        HL_TRY_ASSIGN(const bool found, rows.step().map_error(failed_to("read CSV export key row")));
        if (!found) return keys;
        std::optional<sqlite::Statement::RawText> text;
        HL_TRY(rows.read_row(text).map_error(failed_to("read CSV export key data")));
        if (!text) continue;
        // A text that does not parse as an object adds no keys and is passed over silently here;
        // warnings come from the second pass.
        for (const json::Member& member :
             json::from_text<json::Object>(text->bytes).value_or(json::Object())) {
            if (keys.size() <= kMostDataColumns && !includes(keys, member.key)) keys.push_back(member.key);
        }
    }
    return std::nullopt;
}

DatastoreResponse<> write_records(ExportStream& stream, sqlite::Connection& connection,
                                  std::string_view bucket_id, const EventScan& scan) {
    HL_TRY_ASSIGN(const DataKeys keys, find_data_keys(connection, scan));
    HL_TRY_ASSIGN(auto rows, scan.select(connection).map_error(failed_to("prepare CSV export SQL")));
    append_record(stream.buffer(), csv_export_columns(keys));
    return stream.write_events(rows, bucket_id, scan.range, [&](const Event& event) {
        append_record(stream.buffer(), event_fields(event, keys));
    });
}

}  // namespace

DatastoreResponse<> write_csv_export(platform::File& file, DatastoreInstance& store,
                                     std::string_view bucket_id, const EventSelection& selection) {
    HL_TRY_ASSIGN(const Bucket* const bucket, store.get_bucket(bucket_id));
    ExportStream stream(file, {.read = "read CSV export row", .write = kWriteCsv});
    const NanosRange range = query_nanos_range(selection.start, selection.end);
    if (range.start <= range.end) {
        HL_TRY(write_records(stream, store.connection(), bucket_id,
                             store.plan_scan(*bucket, range, selection.limit)));
    } else {
        kExportLog.warn("{}", kReversedRangeWarning);
        // An empty key list, unlike none at all, adds no `data` column: the file gets just
        // `id,timestamp,duration`.
        append_record(stream.buffer(), csv_export_columns(Fields()));
    }
    return stream.flush().map_error(failed_to(kWriteCsv));
}

}  // namespace hl::datastore
