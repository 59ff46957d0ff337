#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace quillan::db {

// One field value of a result set, as the server sent it.
class Value {
public:
    enum class Kind { Null, Integer, Real, Text };

    Value() = default;
    static Value Null() { return Value(); }
    static Value Integer(std::int64_t v) { Value r; r.data_ = v; return r; }
    static Value Real(double v) { Value r; r.data_ = v; return r; }
    static Value Text(std::string v) { Value r; r.data_ = std::move(v); return r; }

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    std::int64_t asInteger() const { return std::get<std::int64_t>(data_); }
    double asReal() const { return std::get<double>(data_); }
    const std::string& asText() const { return std::get<std::string>(data_); }

    // The value as display text: decimal for numbers, empty for NULL.
    std::string toText() const;

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string> data_;
};

}  // namespace quillan::db
