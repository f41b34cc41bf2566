// The values of the query language. Copies share what they hold, so reading a variable costs the same for a
// number and for a million events.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hl-base/json_writer.h"
#include "hl-models/event.h"
#include "hl-query/failure.h"

namespace hl::query {

// In the order of `QueryValue::Storage`.
enum class ValueKind { None, Bool, Number, String, Event, List, Dict, Function };

class List;
class QueryValue;
struct Call;

using Dict = std::map<std::string, QueryValue, std::less<>>;
using BuiltinFn = QueryResult<QueryValue> (*)(Call&);

struct Function {
    std::string_view name;
    BuiltinFn handler;
};

// How much a value would be if nothing in it were shared. It bounds the stack and the work that comparing,
// writing or destroying the value takes.
struct Extent {
    std::size_t depth = 0;  // of lists and dictionaries within each other
    std::size_t size = 0;   // in items; a text counts one for every 16 bytes
};

// For what a program builds. A few statements could otherwise nest a value until it overflows the stack, or
// double it until the system ends the process.
inline constexpr Extent kMaxExtent{.depth = 256, .size = std::size_t{1} << 24};
[[nodiscard]] QueryResult<> check_extent(Extent extent);

// The same for two lists that are about to be joined. The joined list counts once for itself, as one that is
// written out whole does, so the bound does not depend on how a list was made.
[[nodiscard]] QueryResult<> check_joined_extent(Extent left, Extent right);

// Of a text of that many bytes.
[[nodiscard]] Extent text_extent(std::size_t bytes);

class QueryValue {
public:
    QueryValue() = default;
    explicit QueryValue(bool flag) : storage_(flag) {}
    explicit QueryValue(double number) : storage_(number) {}
    explicit QueryValue(const char*) = delete;
    explicit QueryValue(std::string text);
    explicit QueryValue(Event event);
    explicit QueryValue(List list);
    explicit QueryValue(std::vector<Event> events);
    explicit QueryValue(Dict dict);
    explicit QueryValue(const Function* function) : storage_(function) {}

    [[nodiscard]] ValueKind kind() const { return static_cast<ValueKind>(storage_.index()); }
    [[nodiscard]] Extent extent() const;

    // Each is null when the value is of another kind.
    [[nodiscard]] const bool* as_bool() const { return std::get_if<bool>(&storage_); }
    [[nodiscard]] const double* as_number() const { return std::get_if<double>(&storage_); }
    [[nodiscard]] const std::string* as_string() const;
    [[nodiscard]] const Event* as_event() const;
    [[nodiscard]] const List* as_list() const;
    [[nodiscard]] const Dict* as_dict() const;
    [[nodiscard]] const Function* as_function() const;

    // What a value of that kind holds: moved out when no other value shares it, and copied otherwise.
    [[nodiscard]] std::string take_string() &&;
    [[nodiscard]] List take_list() &&;

private:
    struct MeasuredDict;
    using Storage =
        std::variant<std::monostate, bool, double, std::shared_ptr<std::string>, std::shared_ptr<Event>,
                     std::shared_ptr<List>, std::shared_ptr<MeasuredDict>, const Function*>;

    Storage storage_;
};

// The items are `events()` followed by `others()`. Nearly every long list is all events, and holding those as
// the transforms take them spares each call a conversion.
class List {
public:
    List() = default;
    explicit List(std::vector<Event> events);

    void push_back(QueryValue item);
    void append(const List& tail);

    [[nodiscard]] std::span<const Event> events() const { return events_; }
    // From the first item that is no event.
    [[nodiscard]] std::span<const QueryValue> others() const { return others_; }
    [[nodiscard]] std::vector<Event> take_events() && { return std::move(events_); }

    [[nodiscard]] std::size_t size() const { return events_.size() + others_.size(); }
    [[nodiscard]] QueryValue operator[](std::size_t index) const {
        return index < events_.size() ? QueryValue(events_[index]) : others_[index - events_.size()];
    }
    [[nodiscard]] Extent extent() const;

private:
    std::vector<Event> events_;
    std::vector<QueryValue> others_;
    Extent others_extent_;
};

// Writes none as [] and a number that is not finite as null. Fails on a function, at any depth, and when
// memory runs out; what was written until then is of no use.
[[nodiscard]] Result<> serialize_query_value(json::Writer& out, const QueryValue& value);

// For comparing with event data. Refuses events, dictionaries, functions and numbers that are not finite.
[[nodiscard]] QueryResult<json::Value> query_value_to_json(const QueryValue& value);

// The `==` operator, which fails on different kinds and on functions.
[[nodiscard]] QueryResult<bool> query_value_eq(const QueryValue& left, const QueryValue& right);

// Equality inside lists and dictionaries: false where the operator fails.
[[nodiscard]] bool query_value_same(const QueryValue& a, const QueryValue& b);

// For messages: `List([Number(1), String(x)])`, and of a list alone `[Number(1), String(x)]`.
[[nodiscard]] std::string query_value_debug(const QueryValue& value);
[[nodiscard]] std::string query_value_debug(const List& list);

}  // namespace hl::query
