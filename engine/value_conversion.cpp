/*
 * Converts a database value to a 32-bit integer or throws ConversionError. ToInt32 chooses by the
 * value's kind; text is parsed first as a whole number and then as a real one, and each path ends
 * in a range check, so a number that is too large is never cut short.
 */
#include "engine/value_conversion.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace quillan {
namespace {

std::int32_t FromInteger(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw ConversionError("Overflow");
    return static_cast<std::int32_t>(v);
}

std::int32_t FromReal(double v) {
    if (!std::isfinite(v)) throw ConversionError("Overflow");
    // So 2.5 gives 2 and 3.5 gives 4. The range is tested after rounding: 2147483647.4 is
    // accepted, 2147483647.5 overflows.
    const double r = std::nearbyint(v);  // default rounding: half to even
    if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        throw ConversionError("Overflow");
    return static_cast<std::int32_t>(r);
}

std::int32_t FromText(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    // Empty or blank text is a type mismatch, not 0.
    if (b == std::string::npos) throw ConversionError("Type mismatch");
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (*first == '+') ++first;
    // Only digits, a sign, a point and an exponent make a number: from_chars
    // would also take "nan", "inf" or a second sign.
    if (first == last || *first == '+' || (first != text.data() + b && *first == '-'))
        throw ConversionError("Type mismatch");
    for (const char* p = first; p != last; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.' && *p != 'e' && *p != 'E' && *p != '+' &&
            *p != '-')
            throw ConversionError("Type mismatch");
    std::int64_t whole = 0;
    auto [p, ec] = std::from_chars(first, last, whole);
    // The whole text must be used up: 12 ends here, while 12.5 stops at the point and 1e5 at the
    // e, and both go on to the real parse.
    if (ec == std::errc() && p == last) return FromInteger(whole);
    if (ec == std::errc::result_out_of_range) throw ConversionError("Overflow");
    double real = 0;
    auto [q, ec2] = std::from_chars(first, last, real, std::chars_format::general);
    if (ec2 == std::errc::result_out_of_range) throw ConversionError("Overflow");
    // Rejects leftovers that passed the character test, such as 1-2 or 1.2.3.
    if (ec2 != std::errc() || q != last) throw ConversionError("Type mismatch");
    return FromReal(real);
}

}  // namespace

std::int32_t ToInt32(const db::Value& value) {
    switch (value.kind()) {
        // NULL is an error here, so callers that want 0 for it must test first, as ReadMaximum
        // does.
        case db::Value::Kind::Null:
            throw ConversionError("Invalid use of Null");
        case db::Value::Kind::Integer:
            return FromInteger(value.asInteger());
        case db::Value::Kind::Real:
            return FromReal(value.asReal());
        case db::Value::Kind::Text:
            return FromText(value.asText());
    }
    throw ConversionError("Type mismatch");
}

}  // namespace quillan
