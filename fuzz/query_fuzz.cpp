// The query language: lexing, parsing and running a program against a small store of its own. A run is cut
// short by a deadline, so an input that asks for much work shows up as slow only within one statement.
#include <chrono>

#include "check.h"
#include "hl-base/json_reader.h"
#include "hl-base/utf8.h"
#include "hl-datastore/datastore.h"
#include "hl-query/interpret.h"
#include "hl-query/parser.h"

namespace {

using hl::fuzz::check;

hl::Event event_at(std::int64_t second, std::int64_t seconds, hl::json::Object data) {
    return {.timestamp = hl::Timestamp::from_unix_seconds(second),
            .duration = std::chrono::seconds(seconds),
            .data = std::move(data)};
}

// A window bucket and an AFK bucket, enough for the built-ins to have something to work on.
const hl::datastore::DatastoreHandle& datastore() {
    static const hl::datastore::DatastoreHandle handle = [] {
        auto store = hl::datastore::spawn_datastore_worker(hl::datastore::DatastoreOpenMode::Memory);
        check(
            store.create_bucket({.id = "window", ._type = "currentwindow", .hostname = "desk"}).has_value() &&
                store.create_bucket({.id = "afk", ._type = "afkstatus", .hostname = "desk"}).has_value(),
            "the store takes the buckets");
        const auto windows = store.insert_events(
            "window",
            {event_at(0, 5, {{"app", "editor"}, {"title", "notes.txt"}}),
             event_at(6, 3, {{"app", "browser"}, {"title", "News"}, {"url", "https://example.org/a"}}),
             event_at(10, 20, {{"app", "editor"}, {"title", "plan.txt"}})});
        const auto afk = store.insert_events(
            "afk", {event_at(0, 12, {{"status", "not-afk"}}), event_at(12, 30, {{"status", "afk"}})});
        check(windows.has_value() && afk.has_value(), "the store takes the events");
        return store;
    }();
    return handle;
}

// What a plain program answers, which nothing that another program does may change.
std::string reference_answer() {
    static const hl::query::Program program =
        *hl::query::parse_program(R"(RETURN = [query_bucket("window"), flood(query_bucket("afk"))];)");
    const hl::TimeInterval period{hl::Timestamp(), hl::Timestamp::from_unix_seconds(3600)};
    const auto outcome = hl::query::run_program(program, period, datastore(), {});
    check(outcome.has_value(), "the plain program runs");
    std::string json;
    hl::json::Writer out(json);
    check(outcome && hl::query::serialize_query_value(out, outcome->value).has_value(),
          "its answer is written");
    return json;
}

const std::string& reference_answer_once() {
    static const std::string answer = reference_answer();
    return answer;
}

void check_tokens(std::string_view text) {
    hl::query::Lexer lexer(text);
    std::size_t previous_end = 0;
    for (hl::query::Token token = lexer.next_token(); token.kind != hl::query::TokenKind::End;
         token = lexer.next_token()) {
        check(token.span.lo >= previous_end && token.span.lo < token.span.hi && token.span.hi <= text.size(),
              "tokens lie in order within the text");
        previous_end = token.span.hi;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = hl::fuzz::as_text(data, size);
    check_tokens(text);
    const auto program = hl::query::parse_program(text);
    if (!program) {
        static_cast<void>(hl::query::debug_text(program.error()));
        return 0;
    }
    const hl::TimeInterval period{hl::Timestamp(), hl::Timestamp::from_unix_seconds(3600)};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    const auto outcome = hl::query::run_program(*program, period, datastore(), deadline);
    // Programs arrive inside JSON, so they are always UTF-8, and so is what they make.
    if (outcome && hl::utf8::is_valid(text)) {
        std::string json;
        hl::json::Writer out(json);
        if (hl::query::serialize_query_value(out, outcome->value)) {
            check(hl::json::parse(json).has_value(), "an answer is written as JSON");
        }
    }
    check(reference_answer() == reference_answer_once(), "no program changes what the store holds");
    return 0;
}
