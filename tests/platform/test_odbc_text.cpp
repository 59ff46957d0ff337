// Text handling of the ODBC provider: UTF-8 <-> UTF-16, diagnostic messages,
// and values from the text the driver writes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/db/db_error.h"
#include "platform/db/odbc/odbc_diagnostics.h"
#include "platform/db/odbc/odbc_result.h"
#include "platform/db/odbc/wide_string.h"

namespace quillan::db {
// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the namespace
// of Value. The kind is printed before the text because Integer 42 and Text "42" would otherwise
// look the same in a failure message.
void PrintTo(const Value& v, std::ostream* os) { *os << static_cast<int>(v.kind()) << ":" << v.toText(); }
}  // namespace quillan::db

using quillan::db::DbError;
using quillan::db::Value;
using namespace quillan::db::odbc;

namespace {

TEST(OdbcWideString, RoundTripsEveryPlane) {
    // The explicit length 3 keeps the embedded NUL. Built from the bare literal, the string would
    // end after "a".
    const std::string texts[] = {
        "",
        "SELECT 1",
        "é ß ©",                              // two bytes
        "收发记录主子表(Rd)：修复成功！",     // three bytes, full-width punctuation
        "\xF0\xA0\x80\x80 \xF0\x9F\x98\x80",  // four bytes: U+20000 and U+1F600
        std::string("a\0b", 3),               // a NUL is a character like any other here
    };
    for (const auto& t : texts) EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(t)), t) << t;
}

TEST(OdbcWideString, EncodesSurrogatePairs) {
    // U+20000 less 0x10000 leaves 0x10000: its upper ten bits, 0x40, are added to 0xD800 and its
    // lower ten, 0, to 0xDC00. The next line takes the last code point, U+10FFFF, where both
    // halves are 0x3FF.
    EXPECT_EQ(Utf8ToUtf16("\xF0\xA0\x80\x80"), (std::u16string{0xD840, 0xDC00}));
    EXPECT_EQ(Utf8ToUtf16("\xF4\x8F\xBF\xBF"), (std::u16string{0xDBFF, 0xDFFF}));
    EXPECT_EQ(Utf8ToUtf16("代"), std::u16string(u"代"));
}

TEST(OdbcWideString, RefusesInvalidUtf8) {
    const std::string bad[] = {
        "\x80",              // stray continuation byte
        "\xC3",              // cut short
        "\xE4\xBB",          // cut short
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong
        "\xED\xA0\x80",      // a surrogate written as UTF-8
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xFF",
        "ok\xE4(",
    };
    // Bad input throws in this direction, even after a good start such as "ok", whereas the way
    // back from UTF-16 substitutes a character.
    for (const auto& b : bad) EXPECT_THROW(Utf8ToUtf16(b), DbError) << b;
}

TEST(OdbcWideString, LoneSurrogateBecomesReplacementCharacter) {
    // The expected literal is split because a hex escape takes every hex digit that follows, so
    // "\xBDb" would be read as one escape.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
    // A high surrogate at the very end has no next unit to pair with, so the converter must check
    // the length before looking ahead.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800}), "\xEF\xBF\xBD");
}

TEST(OdbcDiagnostics, StripsWhoPassedTheMessageOn) {
    struct Case {
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        {"[unixODBC][FreeTDS][SQL Server]Login failed for user 'sa'.", "Login failed for user 'sa'."},
        {"[FreeTDS][SQL Server]Invalid object name 'x'.", "Invalid object name 'x'."},
        {"[unixODBC][Driver Manager]Data source name not found", "Data source name not found"},
        {"no such table: t (1)", "no such table: t (1)"},
        {"Text with [brackets] inside", "Text with [brackets] inside"},
        {"[unclosed bracket", "[unclosed bracket"},
        {"[A] spaced\n", "spaced"},
        {"", ""},
    };
    // Only closed bracket groups at the very start are removed, along with the white space around
    // what remains: "[A] spaced\n" becomes "spaced". Brackets further in belong to the message.
    for (const auto& c : cases) EXPECT_EQ(StripComponentPrefixes(c.message), c.expected) << c.message;
}

TEST(OdbcValueFromText, MapsTheColumnType) {
    struct Case {
        SQLSMALLINT type;
        SQLSMALLINT scale;
        const char* text;
        Value expected;
    };
    // Scale decides for DECIMAL and NUMERIC: 0 gives an Integer, 2 gives a Real. Twenty nines
    // exceed INT64_MAX, so that value falls back to Real(1e20) instead of overflowing. Numbers
    // must be used up whole, so "1,5" does not become 1.
    const Case cases[] = {
        {SQL_INTEGER, 0, "42", Value::Integer(42)},
        {SQL_INTEGER, 0, "-7", Value::Integer(-7)},
        {SQL_BIGINT, 0, "9223372036854775807", Value::Integer(INT64_MAX)},
        {SQL_SMALLINT, 0, " 5 ", Value::Integer(5)},
        {SQL_TINYINT, 0, "+3", Value::Integer(3)},
        {SQL_BIT, 0, "1", Value::Integer(1)},
        {SQL_DECIMAL, 0, "123", Value::Integer(123)},
        {SQL_NUMERIC, 0, "99999999999999999999", Value::Real(1e20)},
        {SQL_DECIMAL, 2, "12.50", Value::Real(12.5)},
        {SQL_DOUBLE, 0, "-0.125", Value::Real(-0.125)},
        {SQL_FLOAT, 0, "1.5E+10", Value::Real(1.5e10)},
        {SQL_REAL, 0, "2.5", Value::Real(2.5)},
        {SQL_VARCHAR, 0, "42", Value::Text("42")},
        {SQL_WVARCHAR, 0, "代垫费用单", Value::Text("代垫费用单")},
        {SQL_TYPE_TIMESTAMP, 3, "2024-01-31 10:00:00.000", Value::Text("2024-01-31 10:00:00.000")},
        // A number column holding what is no number keeps the text, never a silent 0.
        {SQL_INTEGER, 0, "abc", Value::Text("abc")},
        {SQL_INTEGER, 0, "", Value::Text("")},
        {SQL_DOUBLE, 0, "1,5", Value::Text("1,5")},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueFromText(c.type, c.scale, c.text), c.expected) << c.text;
}

}  // namespace
