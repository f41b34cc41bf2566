/*
 * Downloads exports from a running server and checks the name, the length and the contents of what
 * arrives. The names are tested with ids that a header or a file system could not carry, the
 * contents by importing a download into a second server. A database damaged on purpose shows that
 * a failure midway still gets an error status. Most tests use a store in memory; the damaged one
 * needs a file.
 */
#include "hl-server/endpoints/fixture_test.h"

namespace hl::server {
namespace {

TEST(Export, NamesEachDownloadSafelyAndKeepsTheRealIdInside) {
    // Of these eleven characters only the x may stay. The é takes two bytes in UTF-8 but becomes a
    // single '_', so the result is two underscores, the x and eight more.
    const std::string id = "é/x:\";\\\r\n\u0085|";
    const TestServer server(memory_store({bucket_with(id, "0..1 a")}));
    // The same id as a path segment, with the bytes of its UTF-8 form escaped: é is %C3%A9 and
    // U+0085 is %C2%85.
    const std::string bucket = "/api/0/buckets/%C3%A9%2Fx%3A%22;%5C%0D%0A%C2%85%7C";
    const auto described = [&](const std::string& target) {
        const auto reply = server.send({.target = target});
        return *reply.header("Content-Type") + " " + *reply.header("Content-Disposition");
    };
    const std::string single = R"(application/json attachment; filename="hl-bucket-export___x________.json")";
    // As long as the store holds one bucket, the export of all buckets carries that bucket's name
    // too.
    EXPECT_EQ(described("/api/0/export"), single);
    EXPECT_EQ(described(bucket + "/export/csv"),
              R"(text/csv attachment; filename="hl-events-export-__x________.csv")");

    must(server.store().create_bucket(bucket_with("second")));
    EXPECT_EQ(described("/api/0/export"),
              R"(application/json attachment; filename="hl-buckets-export.json")");
    EXPECT_EQ(described(bucket + "/export"), single);
    // Only the file name is altered. The JSON must keep the id as it is, or an import would create
    // a different bucket.
    EXPECT_THAT(must(read_buckets_export_json(server.send({.target = bucket + "/export"}).body)).buckets,
                testing::ElementsAre(testing::Key(id)));
}

TEST(Export, CutsALongNameToWhatFileSystemsHoldAndKeepsItsEnding) {
    const std::string longest(70'000, 'x');
    const TestServer server(memory_store({bucket_with(longest, "0..1 a")}));
    const auto file_name = [&](const std::string& target) {
        const auto reply = server.send({.target = target});
        EXPECT_EQ(reply.status, 200) << target;
        const std::string header = reply.header("Content-Disposition").value_or("");
        // The min keeps substr from throwing when the header is missing. The closing quote stays
        // in the result, so `quoted` appends one as well.
        return header.substr(std::min(header.size(), std::string_view("attachment; filename=\"").size()));
    };
    // Fills the name up to 255 bytes: "hl-bucket-export_" takes 17 and ".json" 5, which leaves 233
    // times 'x'.
    const auto quoted = [](std::string_view start, std::string_view ending) {
        return fmt::format("{}{}{}\"", start, std::string(255 - start.size() - ending.size(), 'x'), ending);
    };
    EXPECT_EQ(file_name("/api/0/export"), quoted("hl-bucket-export_", ".json"));

    const std::string id(300, 'x');
    must(server.store().create_bucket(bucket_with(id, "0..1 a")));
    EXPECT_EQ(file_name("/api/0/buckets/" + id + "/export"), quoted("hl-bucket-export_", ".json"));
    EXPECT_EQ(file_name("/api/0/buckets/" + id + "/export/csv"), quoted("hl-events-export-", ".csv"));
}

TEST(Export, ALargeOneComesWholeAndImportsAgain) {
    const TestServer source(memory_store({bucket_with("b", datastore::bulky_events(2000))}));
    const TestServer copy;
    const auto download = source.send({.target = "/api/0/export"});
    // Without it a client that reads until the connection closes could not tell a copy cut short.
    EXPECT_EQ(download.header("Content-Length"), std::to_string(download.body.size()));
    // Without a successful import the comparison below would say nothing, so the test stops here.
    ASSERT_EQ(copy.post("/import", download.body), "200");
    EXPECT_TRUE(must(copy.store().get_events("b")) == must(source.store().get_events("b")));
}

TEST(Export, CsvTakesASelectionOfAnyYears) {
    const TestServer server(memory_store({bucket_with("b", "0..1 older | 5..6 newer")}));
    // A start in the year 1000 is accepted, and a limit of 1 keeps the newer event.
    EXPECT_THAT(server.get("/buckets/b/export/csv?start=1000-01-01T00:00:00Z&limit=1"),
                testing::AllOf(StartsWith("200 "), HasSubstr("newer"), Not(HasSubstr("older"))));
    EXPECT_THAT(server.get("/buckets/b/export/csv?end=today"), StartsWith("400 Failed to parse endtime, "));
    for (const std::string route : {"export", "export/csv"}) {
        EXPECT_EQ(server.get("/buckets/x/" + route), "404 The requested bucket 'x' does not exist");
    }
}

TEST(Export, OneThatFailsMidwayIsAnErrorAndNotAShortFile) {
    const datastore::DatabaseFile file;
    file.create({bucket_with("b", datastore::bulky_events(300))});
    file.damage_events();
    const TestServer server(file.open());
    EXPECT_THAT(server.get("/export"), StartsWith("500 Export stream failed: "));
    // The CSV route reads one event before it exports. The message expected here comes from the
    // export, so that first read still succeeds and the damage is met later.
    EXPECT_THAT(server.get("/buckets/b/export/csv"), StartsWith("500 CSV export serialization failed: "));
}

}  // namespace
}  // namespace hl::server
