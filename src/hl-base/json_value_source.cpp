// `ValueSource` of json_reader.h.
#include "hl-base/json_reader.h"
#include "hl-base/overloaded.h"

namespace hl::json {

// Fills only the token field that belongs to the kind of the current value. Null, arrays and
// objects match the generic lambda, so they carry just their kind.
bool ValueSource::next(record::Token& token) {
    token.kind = next_->kind();
    std::visit(Overloaded{
                   [&](bool flag) { token.boolean = flag; },
                   [&](std::uint64_t number) { token.unsigned_value = number; },
                   [&](std::int64_t number) { token.signed_value = number; },
                   [&](double number) { token.double_value = number; },
                   [&](const std::string& text) { token.text = text; },
                   [](const auto&) {},
               },
               next_->storage());
    return !failure_;
}

bool ValueSource::open() {
    // The frame remembers the container and how many of its items were taken, since `next_` moves
    // on to the children.
    open_.push_back({next_, 0});
    return true;
}

bool ValueSource::next_element() {
    auto& [container, taken] = open_.back();
    const Array& elements = *container->as_array();
    // An earlier failure also ends the iteration, so loops over elements stop without a check of
    // their own.
    if (failure_ || taken == elements.size()) return false;
    next_ = &elements[taken++];
    return true;
}

std::optional<std::string_view> ValueSource::next_key() {
    auto& [container, taken] = open_.back();
    const Object& members = *container->as_object();
    if (failure_ || taken == members.size()) return std::nullopt;
    const Member& member = members.begin()[taken++];
    // Taking a key makes that member's value the current one, which the following `next` reads.
    next_ = &member.value;
    return member.key;
}

bool ValueSource::close(Kind /*kind*/) {
    // Copied rather than bound by reference, because `pop_back` destroys the frame.
    const auto [container, taken] = open_.back();
    open_.pop_back();
    // Only arrays must be used up: with 2 of 3 elements taken the message says "invalid length 3".
    // Members left in an object are no error.
    if (const Array* elements = container->as_array(); elements != nullptr && taken < elements->size()) {
        return reject(fmt::format("invalid length {}, expected fewer elements in array", elements->size()));
    }
    return !failure_;
}

bool ValueSource::reject(std::string message) {
    // The first failure is kept; later ones usually follow from it. Returning false lets callers
    // write `return reject(...)`.
    if (!failure_) failure_ = std::move(message);
    return false;
}

Result<void, Error> ValueSource::finish() {
    if (failure_) return fail(Error{.message = *failure_});
    return {};
}

}  // namespace hl::json
