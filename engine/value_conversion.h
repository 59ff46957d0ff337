#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/db/value.h"

namespace quillan {

// A run-time conversion error; its text is what the user is shown.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A field value as a 32-bit signed integer, as the run time converts it:
// NULL is "Invalid use of Null", a value outside the range "Overflow" (never a
// wrapped number), text that is no number "Type mismatch". Fractions round to even.
std::int32_t ToInt32(const db::Value& value);

}  // namespace quillan
