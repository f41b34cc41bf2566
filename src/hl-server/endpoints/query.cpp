// Runs a program once for each period of a request.
#include "hl-query/query.h"

#include <fmt/format.h>

#include "hl-base/text.h"
#include "hl-models/requests.h"
#include "hl-server/endpoints/api_json.h"
#include "hl-server/endpoints/routes.h"

namespace hl::server {
namespace {

using Clock = std::chrono::steady_clock;

// Every line of this endpoint goes out under this target, while failures to read the request body
// use the separate one on the next line.
constexpr log::Target kLog{"hl_server::endpoints::query"};
constexpr ApiJson<Query> kQueryBody{read_query_json, "Query", log::Target("hl_server::endpoints::query::_")};

// What the periods of one request have in common.
struct QueryRun {
    ServerState& state;
    query::QuerySource source;
    // One point in time for the whole request, so later periods get only what earlier ones left
    // over. Empty when no timeout is configured.
    query::Deadline deadline;
    bool use_cache;
};

// The text is held by a shared pointer, so the cache and the response can use the same string
// without copying it.
struct PeriodResult {
    QueryCache::Text text;
    bool depends_on_period_alone;
};

// A failed bucket query counts as the server's fault and a spent time budget as a temporary
// refusal. Any other kind is blamed on the program and gives 400.
int failure_status(const query::QueryFailure& failure) {
    switch (failure.kind) {
        case query::QueryFailure::Kind::BucketQueryError: return 500;
        case query::QueryFailure::Kind::TimeBudgetExceeded: return 503;
        default: return 400;
    }
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the program and writes its value as JSON text. A value that cannot be serialized gives 500,
// even though the program itself succeeded.
ApiResult<PeriodResult> run_query_for_period(QueryRun& run, const TimeInterval& period) {
    const Clock::time_point start = Clock::now();
    const std::string period_text = format_time_interval(period);
    const auto outcome = query::run_query(run.source, period, run.state.datastore, run.deadline);
    if (!outcome) {
        std::string message = query::query_failure_display(outcome.error());
        // Logging has to come before the return, which moves the message into the answer.
        log_request_failure(kLog, log::Level::Warn, "Query failed after {:.1f}s for timeperiod {}: {}",
                            seconds_since(start), period_text, message);
        return fail(HttpErrorJson{failure_status(outcome.error()), std::move(message)});
    }

    std::string text;
    json::Writer out(text);
    if (const auto written = query::serialize_query_value(out, outcome->value); !written) {
        kLog.warn("Failed to serialize query result: {}", written.error());
        return fail(HttpErrorJson{500, written.error()});
    }
    text.shrink_to_fit();  // the cache counts its length

    if (const double seconds = seconds_since(start); seconds >= 1) {
        kLog.info("Slow query ({:.1f}s, {} bytes result) for timeperiod {}", seconds, text.size(),
                  period_text);
    } else {
        kLog.debug("Query took {:.3f}s for timeperiod {}", seconds, period_text);
    }
    return PeriodResult{std::make_shared<const std::string>(std::move(text)),
                        !outcome->read_other_than(period)};
}

// Answers from the cache if it can, and otherwise runs the program and offers the result to the
// cache. A period that is too recent, or a run with the cache off, neither reads nor fills it.
ApiResult<QueryCache::Text> result_for_period(QueryRun& run, const TimeInterval& period) {
    QueryCache& cache = run.state.query_result_cache;
    if (!run.use_cache || !cache.is_cacheable(period)) {
        HL_TRY_ASSIGN(const PeriodResult result, run_query_for_period(run, period));
        return result.text;
    }
    // This must come before the lookup, or a result showing writes of a lost transaction could
    // still be served.
    cache.observe_failed_commits(run.state.datastore.failed_commits());
    const QueryCacheKey key = query_cache_key(run.source.text(), period);
    if (QueryCache::Text cached = cache.lookup(key)) return cached;

    // Taken before the program reads anything. A write recorded during the run then has a higher
    // number, and `insert` can tell that the result may predate it.
    const std::uint64_t snapshot = cache.write_sequence();
    HL_TRY_ASSIGN(const PeriodResult result, run_query_for_period(run, period));
    // Only writes within its period would ever evict it.
    if (result.depends_on_period_alone) cache.insert(key, result.text, snapshot);
    return result.text;
}

// Without a deadline this always passes. The step named in the message tells the client how far
// the request got.
ApiResult<void> check_time_budget(const query::Deadline& deadline, std::string_view next_step) {
    if (!deadline || Clock::now() < *deadline) return {};
    return fail(HttpErrorJson{503, fmt::format("query stopped before {}: time budget exceeded", next_step)});
}

// Answers with a JSON array holding one result per period, in the order asked. The first failure
// ends the request and discards the results gathered so far.
ApiResult<> query(Call& call) {
    HL_TRY_ASSIGN(const Query request, kQueryBody.read(call));
    ServerState& state = call.state;
    // Only "false", in any case of letters, declines the cache. A missing or different value
    // leaves it on.
    const bool cache_declined =
        equals_ignoring_ascii_case(call.request.target.query_value("cache").value_or(""), "false");
    QueryRun run{
        .state = state,
        .source =
            query::QuerySource(fmt::format("{}", fmt::join(request.query, "\n")), request.timeperiods.size()),
        .deadline = state.query_timeout ? query::Deadline(Clock::now() + *state.query_timeout) : std::nullopt,
        .use_cache = state.query_cache_enabled && !cache_declined,
    };

    std::string body = "[";
    const std::size_t count = request.timeperiods.size();
    for (std::size_t i = 0; i < count; ++i) {
        HL_TRY(check_time_budget(run.deadline, fmt::format("timeperiod {} of {}", i + 1, count)));
        HL_TRY_ASSIGN(const QueryCache::Text result, result_for_period(run, request.timeperiods[i]));
        // The two extra bytes are for a comma and the closing bracket.
        body.reserve(body.size() + result->size() + 2);
        body.append(i == 0 ? "" : ",").append(*result);
    }
    // Catches a budget that ran out during the last period, and is the only check when the request
    // names no periods.
    HL_TRY(check_time_budget(run.deadline, "building the response"));
    body += ']';
    return respond_json(std::move(body));
}

}  // namespace

std::vector<Route> query_routes() {
    return {{"POST", "/", query, kJsonType}};
}

}  // namespace hl::server
