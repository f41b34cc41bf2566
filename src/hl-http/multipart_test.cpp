/*
 * Checks the form parser on exact field contents and on input that is cut short.
 */
#include "hl-http/multipart.h"

#include "support/results.h"

namespace hl::http {
namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;

TEST(Multipart, GivesEachFieldWithItsNameAndExactContent) {
    // The boundary has a semicolon, so it has to be quoted in the header. "--b" in the first field
    // is content, as it lacks the ";1", and the blank after the second boundary is allowed
    // padding.
    const std::string_view body =
        "preamble\r\n--b;1\r\n"
        "content-disposition: form-data; filename=\"x; name=wrong\"; name=\"a \\\"file\\\"\"\r\n"
        "Content-Type: application/json\r\n\r\n"
        "one\r\n--b\r\n\r\n--b;1 \r\n"
        "Content-Disposition: form-data; name=bare\r\n\r\n"
        "\r\n--b;1\r\n"
        "\r\n"
        "nameless\r\n--b;1--\r\nepilogue";
    EXPECT_THAT(
        test::must(parse_multipart_form("multipart/form-data; charset=utf-8; Boundary=\"b;1\"", body)),
        ElementsAre(FieldsAre("a \"file\"", "one\r\n--b\r\n"), FieldsAre("bare", ""),
                    FieldsAre("", "nameless")));
}

TEST(Multipart, RefusesAFormThatIsCutAnywhereOrHasNoBoundary) {
    const std::string_view body = "--b\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--b--";
    EXPECT_TRUE(parse_multipart_form("multipart/form-data; boundary=b", body));
    EXPECT_FALSE(parse_multipart_form("multipart/form-data", body));
    // Even without its last byte the form is refused: a single "-" after the boundary is not the
    // closing "--".
    for (std::size_t size = 0; size < body.size(); ++size) {
        EXPECT_FALSE(parse_multipart_form("multipart/form-data; boundary=b", body.substr(0, size))) << size;
    }
}

}  // namespace
}  // namespace hl::http
