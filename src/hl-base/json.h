// JSON values. Integers and doubles stay apart (1 is not 1.0), and objects keep their keys in byte order.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace hl::json {

class Value;
struct Member;

// In the order of `Value::Storage`. An integer is `Signed` only when it is negative.
enum class Kind { Null, Bool, Unsigned, Signed, Double, String, Array, Object };

using Array = std::vector<Value>;

// A map from text to value, held as one sorted vector: event data is small and is read far more than written.
class Object {
public:
    Object() = default;
    // Of two members with one key, the later counts.
    explicit Object(std::vector<Member> members);
    Object(std::initializer_list<Member> members);
    // Defined below `Member`: a compiler may instantiate them as soon as `Value` uses them, before `Member`
    // is complete.
    Object(const Object& other);
    Object(Object&& other) noexcept;
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;
    ~Object();

    [[nodiscard]] const Value* find(std::string_view key) const;
    [[nodiscard]] Value* find(std::string_view key);
    [[nodiscard]] bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Adds the member or replaces its value.
    void set(std::string_view key, Value value);
    bool erase(std::string_view key);

    [[nodiscard]] bool empty() const;
    [[nodiscard]] std::size_t size() const;
    [[nodiscard]] const Member* begin() const;
    [[nodiscard]] const Member* end() const;

    bool operator==(const Object& other) const;

private:
    std::vector<Member> members_;
};

class Value {
public:
    using Storage =
        std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : storage_(value) {}
    template <std::integral T>
    Value(T value) {
        if (std::cmp_less(value, 0)) {
            storage_ = static_cast<std::int64_t>(value);
        } else {
            storage_ = static_cast<std::uint64_t>(value);
        }
    }
    Value(double value) : storage_(value) {}
    Value(const char* text) : storage_(std::string(text)) {}
    Value(std::string_view text) : storage_(std::string(text)) {}
    Value(std::string text) : storage_(std::move(text)) {}
    Value(Array array) : storage_(std::move(array)) {}
    Value(Object object) : storage_(std::move(object)) {}

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(storage_.index()); }
    [[nodiscard]] const Storage& storage() const { return storage_; }
    [[nodiscard]] bool is_null() const { return kind() == Kind::Null; }

    // Each is none or null when the value is of another kind.
    [[nodiscard]] std::optional<bool> as_bool() const;
    [[nodiscard]] std::optional<std::int64_t> as_int64() const;  // an integer that fits
    [[nodiscard]] std::optional<double> as_number() const;       // any number
    [[nodiscard]] const std::string* as_string() const { return std::get_if<std::string>(&storage_); }
    [[nodiscard]] const Array* as_array() const { return std::get_if<Array>(&storage_); }
    [[nodiscard]] Array* as_array() { return std::get_if<Array>(&storage_); }
    [[nodiscard]] const Object* as_object() const { return std::get_if<Object>(&storage_); }
    [[nodiscard]] Object* as_object() { return std::get_if<Object>(&storage_); }

    // The member of an object; null when there is none or this is no object.
    [[nodiscard]] const Value* find(std::string_view key) const;

    bool operator==(const Value& other) const;

private:
    Storage storage_;
};

struct Member {
    std::string key;
    Value value;

    bool operator==(const Member&) const = default;
};

inline Object::Object(const Object& other) = default;
inline Object::Object(Object&& other) noexcept = default;
inline Object& Object::operator=(const Object& other) = default;
inline Object& Object::operator=(Object&& other) noexcept = default;
inline Object::~Object() = default;

inline bool Object::empty() const {
    return members_.empty();
}
inline std::size_t Object::size() const {
    return members_.size();
}
inline const Member* Object::begin() const {
    return members_.data();
}
inline const Member* Object::end() const {
    return members_.data() + members_.size();
}

}  // namespace hl::json
