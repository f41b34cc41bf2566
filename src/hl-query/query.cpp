/*
 * Parses the text of a source on first demand and runs the resulting program for one period.
 * Syntax errors and exhausted memory leave here as ordinary failures, so a caller has a single way
 * to handle them.
 */
#include "hl-query/query.h"

#include <algorithm>
#include <new>

#include "hl-base/log.h"
#include "hl-query/interpret.h"
#include "hl-query/last_use.h"
#include "hl-query/parser.h"
#include "hl-query/period_memory.h"

namespace hl::query {
namespace {

constexpr log::Target kLog{"hl_query"};

}  // namespace

QuerySource::QuerySource(std::string text, std::size_t periods)
    : text_(std::move(text)), memory_(periods > 1 ? std::make_shared<PeriodMemory>() : nullptr) {}

QueryResult<const Program*> QuerySource::program() {
    // Only a success is kept. After a syntax error `program_` stays null, and a further call
    // parses and logs again.
    if (program_) return program_.get();
    auto parsed = parse_program(text_);
    if (!parsed) {
        std::string message = debug_text(parsed.error());
        kLog.warn("ParsingError: {}", message);
        return fail(QueryFailure{FailureKind::ParsingError, std::move(message)});
    }
    // The marks go into the tree while it can still be changed. Afterwards it is const, as the
    // runs for all periods use the same one.
    mark_last_uses(*parsed);
    program_ = std::make_shared<const Program>(std::move(*parsed));
    return program_.get();
}

bool QueryOutcome::read_other_than(const TimeInterval& period) const {
    return std::ranges::any_of(reads, [&](const TimeInterval& read) { return read != period; });
}

QueryResult<QueryOutcome> run_query(QuerySource& source, const TimeInterval& period,
                                    const datastore::DatastoreHandle& datastore, Deadline deadline) {
    // Covers parsing as well as running, since either may allocate.
    try {
        HL_TRY_ASSIGN(const Program* program, source.program());
        return run_program(*program, period, datastore, deadline, source.memory());
    } catch (const std::bad_alloc&) {
        return failure(FailureKind::InvalidType, "Not enough memory for the values of this query!");
    }
}

}  // namespace hl::query
