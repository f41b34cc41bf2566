#include "hl-server/endpoints/fixture_test.h"

namespace hl::server {
namespace {

TEST(Export, NamesEachDownloadSafelyAndKeepsTheRealIdInside) {
    const std::string id = "é/x:\";\\\r\n\u0085|";
    const TestServer server(memory_store({bucket_with(id, "0..1 a")}));
    const std::string bucket = "/api/0/buckets/%C3%A9%2Fx%3A%22;%5C%0D%0A%C2%85%7C";
    const auto described = [&](const std::string& target) {
        const auto reply = server.send({.target = target});
        return *reply.header("Content-Type") + " " + *reply.header("Content-Disposition");
    };
    const std::string single = R"(application/json attachment; filename="hl-bucket-export___x________.json")";
    EXPECT_EQ(described("/api/0/export"), single);
    EXPECT_EQ(described(bucket + "/export/csv"),
              R"(text/csv attachment; filename="hl-events-export-__x________.csv")");

    must(server.store().create_bucket(bucket_with("second")));
    EXPECT_EQ(described("/api/0/export"),
              R"(application/json attachment; filename="hl-buckets-export.json")");
    EXPECT_EQ(described(bucket + "/export"), single);
    EXPECT_THAT(must(read_buckets_export_json(server.send({.target = bucket + "/export"}).body)).buckets,
                testing::ElementsAre(testing::Key(id)));
}

TEST(Export, ALargeOneComesWholeAndImportsAgain) {
    const TestServer source(memory_store({bucket_with("b", datastore::bulky_events(2000))}));
    const TestServer copy;
    ASSERT_EQ(copy.post("/import", source.send({.target = "/api/0/export"}).body), "200");
    EXPECT_TRUE(must(copy.store().get_events("b")) == must(source.store().get_events("b")));
}

TEST(Export, CsvTakesASelectionOfAnyYears) {
    const TestServer server(memory_store({bucket_with("b", "0..1 older | 5..6 newer")}));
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
    EXPECT_THAT(server.get("/buckets/b/export/csv"), StartsWith("500 CSV export serialization failed: "));
}

}  // namespace
}  // namespace hl::server
