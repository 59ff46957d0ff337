/*
 * Checks the conversion of database values to 32-bit integers through one table of cases. Each
 * case expects either a number or a ConversionError with a given text, so a value that does not
 * fit must raise an error and never come back changed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/value_conversion.h"

namespace quillan {
namespace {

using db::Value;

TEST(ToInt32, ConvertsLikeTheRunTimeAndNeverWraps) {
    struct Case {
        const char* name;
        Value value;
        // Empty when an error is expected; error then holds its whole text.
        std::optional<std::int32_t> result;
        std::string error;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The value 2^32 + 5 would
    // turn into 5 if its upper bits were dropped, which makes it a good test for silent wrapping.
    // The smallest result is written as a subtraction because 2147483648 does not fit an int
    // literal.
    const std::vector<Case> cases = {
        {"integer", Value::Integer(42), 42, ""},
        {"negative", Value::Integer(-1), -1, ""},
        {"largest", Value::Integer(2147483647), 2147483647, ""},
        {"smallest", Value::Integer(-2147483648LL), -2147483647 - 1, ""},
        {"one above", Value::Integer(2147483648LL), std::nullopt, "Overflow"},
        {"one below", Value::Integer(-2147483649LL), std::nullopt, "Overflow"},
        {"2^32 + 5", Value::Integer(4294967301LL), std::nullopt, "Overflow"},
        {"NULL", Value::Null(), std::nullopt, "Invalid use of Null"},
        {"numeric text", Value::Text(" 12 "), 12, ""},
        {"signed text", Value::Text("-7"), -7, ""},
        {"text out of range", Value::Text("99999999999"), std::nullopt, "Overflow"},
        {"fraction rounds to even", Value::Text("2.5"), 2, ""},
        {"real", Value::Real(3.5), 4, ""},
        {"real out of range", Value::Real(3e9), std::nullopt, "Overflow"},
        {"text that is no number", Value::Text("abc"), std::nullopt, "Type mismatch"},
        {"empty text", Value::Text(""), std::nullopt, "Type mismatch"},
        {"trailing garbage", Value::Text("12x"), std::nullopt, "Type mismatch"},
        {"exponent", Value::Text("1e3"), 1000, ""},
        {"not a number", Value::Text("nan"), std::nullopt, "Type mismatch"},
        {"infinity", Value::Text("-inf"), std::nullopt, "Type mismatch"},
        {"two signs", Value::Text("+-5"), std::nullopt, "Type mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.result) {
            EXPECT_EQ(ToInt32(c.value), *c.result);
        } else {
            // A plain try block is used because the message has to be read from the exception, not
            // just its type.
            try {
                (void)ToInt32(c.value);
                ADD_FAILURE() << "no error";
            } catch (const ConversionError& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
        }
    }
}

}  // namespace
}  // namespace quillan
