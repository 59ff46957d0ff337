// The largest-id expressions over every kind of value a document table may hold, in each shape the
// tool sends them: the check's SELECT, the repair's UPDATE subquery, and the same expression row by
// row without MAX (which SQLite evaluates through a different path).
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>

#include "tests/platform/test_local_server_fixture.h"

namespace quillan::db::local::testing {
namespace {

// The two forms, over the column ID of the case's table.
const char* const kPlain = "CAST(RIGHT(isnull(ID,0),7) AS INT)";
// Drops the first two characters through len(ID)-2, then keeps the last seven of what is left:
// 'XJ12345678' becomes '12345678', then '2345678', which casts to 2345678. A NULL ID passes
// through the inner right as NULL and becomes 0, while an ID of one character asks for a length of
// -1 and is refused with 536.
const char* const kXj = "CAST(RIGHT(isnull(right(ID,len(ID)-2),0),7) AS INT)";

// One case drives all three LargestIdTest bodies. Trailing members may be left out of a table
// entry: error is then 0 and message null, which marks a case that must succeed. When error is
// set, the bodies return before they look at expected, so such entries leave it as {}.
struct IdCase {
    const char* name;
    // Decides what SQLite really stores: '000123' in an INTEGER column becomes the integer 123,
    // while a TEXT column keeps the digits as written. An empty string declares ID without a type,
    // and each value then keeps the kind of its literal.
    const char* type;                 // declared type of ID
    // Spliced into the INSERT as they stand, so a text needs its own single quotes: "'abc'" is a
    // text and "NULL" is a null. The order matters where several rows fail, because the first
    // failing one decides the error.
    std::vector<std::string> values;  // ID of each row, in row order, as SQLite literals
    const char* expr;                 // the expression MAX is taken of
    // Null() is for a MAX that saw no value, as with an empty table. A table of NULL IDs gives 0
    // instead when the expression wraps ID in isnull(...,0).
    Value expected;                   // MAX over all rows, when no error
    // 0 means the statement must succeed. The tables use 245 for text that is no number, 248 for a
    // number outside the int range and 536 for a negative length given to right.
    int error = 0;
    // When null, the error code alone is compared.
    const char* message = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IdCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

// A table of a few columns, ID between others, as the document tables hold them.
class LargestIdTest : public LocalServerTest, public ::testing::WithParamInterface<IdCase> {
protected:
    // GoogleTest constructs a new fixture for each test and case, so the table is built anew every
    // time from GetParam(). The LocalServerTest part is constructed first, which is why file() can
    // be called here. The rows go in through RawDb as SQLite statements, not through the
    // statements under test.
    LargestIdTest() {
        const IdCase& c = GetParam();
        std::string sql = std::string("CREATE TABLE CASES (cCode TEXT, ID ") + c.type + ", fQty REAL);";
        // The INSERTs follow the order of the list. The queries have no ORDER BY, and the
        // first-failing-row cases count on rows being read in the order they were added.
        for (const std::string& v : c.values) sql += "INSERT INTO CASES VALUES ('c', " + v + ", 1.0);";
        RawDb(file("ZXDATA_001_2010")).exec(sql);
    }

    // Has to return void because ASSERT_TRUE returns from the function it stands in. That return
    // protects the e-> calls below from an empty optional, but it leaves this helper only: a
    // caller that does not return at once goes on running.
    void expectError(const std::optional<DbError>& e, const std::string& sql) {
        ASSERT_TRUE(e) << sql;
        EXPECT_EQ(e->nativeCode(), GetParam().error) << sql << ": " << e->description();
        if (GetParam().message) {
            EXPECT_EQ(e->description(), GetParam().message) << sql;
        }
    }
};

TEST_P(LargestIdTest, CheckStatementGivesTheMaximum) {
    const IdCase& c = GetParam();
    const std::string sql = std::string("Select MAX(") + c.expr + ") from ZXDATA_001_2010..CASES";
    // Both errorOf's result and the statement go to the helper, and the case ends here, so
    // c.expected is not consulted for a failing case.
    if (c.error) return expectError(errorOf(sql), sql);
    const Value v = scalar(sql);
    EXPECT_EQ(v, c.expected) << sql << " gave " << Show(v);
}

TEST_P(LargestIdTest, RepairStatementWritesTheMaximumOrNothing) {
    const IdCase& c = GetParam();
    // The outer IsNull matters for an empty table: MAX gives NULL there and the row must receive
    // 0. iChildId is reset in the same statement, so a successful repair changes both numbers of
    // the row.
    const std::string sql = std::string("UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT MAX(") +
                            c.expr + ") FROM ZXDATA_001_2010..CASES),0) ,iChildId = 0 WHERE  cAcc_ID = '001' and " +
                            "cVouchType='RD'";
    if (c.error) {
        expectError(errorOf(sql), sql);
        // A failed UPDATE must leave the row as the fixture set it up, with neither iFatherId nor
        // iChildId changed, even if some rows of CASES converted before the failing one.
        EXPECT_EQ(identityRows()[0], "001|RD|120|340");
        return;
    }
    query(sql);
    // Mirrors the outer IsNull. For NoRows the expected row is 001|RD|0|0; for the IDs 1000000123,
    // 1000000045 and 2000000100 it is 001|RD|123|0.
    const std::string written = c.expected.isNull() ? "0" : std::to_string(c.expected.asInteger());
    EXPECT_EQ(identityRows()[0], "001|RD|" + written + "|0");
}

// Computes the maximum in C++ from the individual rows, so the same table of cases checks the
// expression without the aggregate. An error in a later row must fail the whole query, even when
// earlier rows are good: '12' followed by 'ab' gives 245.
TEST_P(LargestIdTest, RowByRowGivesTheSameValuesAndTheSameError) {
    const IdCase& c = GetParam();
    const std::string sql = std::string("Select ") + c.expr + " from ZXDATA_001_2010..CASES";
    if (c.error) return expectError(errorOf(sql), sql);
    const ResultTable t = query(sql);
    // Starts empty and not at 0, for two reasons: the values -5 and -7 must give -5, and a result
    // without any value must stay distinct from one whose largest value is 0.
    std::optional<std::int64_t> largest;
    for (const auto& row : t.rows) {
        ASSERT_EQ(row.size(), 1u);
        // MAX skips nulls, so they are skipped here too. They occur where the expression has no
        // isnull, as in CAST(RIGHT(ID,7) AS INT) over a NULL ID.
        if (row[0].isNull()) continue;
        // Guards the asInteger calls below and checks that CAST yields a number: a text such as
        // '0000123' would fail here.
        ASSERT_EQ(row[0].kind(), Value::Kind::Integer) << Show(row[0]);
        // On the first value value_or falls back to that same value, so it becomes the maximum
        // whatever its sign.
        largest = std::max(largest.value_or(row[0].asInteger()), row[0].asInteger());
    }
    EXPECT_EQ(largest ? Int(*largest) : Null(), c.expected);
}

// Many cases sit on the edge of seven characters. -123456 has exactly seven and keeps its sign;
// -1234567 has eight, so RIGHT cuts the minus and 1234567 wins over -5. 10000000 becomes
// '0000000', or 0, and so loses to 9999999. The largest ID need not give the largest result:
// 4294967296 ends in 4967296, less than the 7483648 from 2147483648.
const IdCase kPlainCases[] = {
    {"NoRows", "INTEGER", {}, kPlain, Null()},
    {"OnlyNull", "INTEGER", {"NULL"}, kPlain, Int(0)},
    {"NullAmongIds", "INTEGER", {"NULL", "1000000045", "NULL"}, kPlain, Int(45)},
    {"TenDigitIds", "INTEGER", {"1000000123", "1000000045", "2000000100"}, kPlain, Int(123)},
    {"ShortIds", "INTEGER", {"5", "17", "0"}, kPlain, Int(17)},
    {"SevenDigits", "INTEGER", {"9999999", "10000000"}, kPlain, Int(9999999)},
    {"Zero", "INTEGER", {"0"}, kPlain, Int(0)},
    {"NegativeShort", "INTEGER", {"-5", "-7"}, kPlain, Int(-5)},
    {"NegativeSevenCharacters", "INTEGER", {"-123456"}, kPlain, Int(-123456)},
    {"NegativeLongLosesItsSign", "INTEGER", {"-1234567", "-5"}, kPlain, Int(1234567)},
    {"NegativeTenDigits", "INTEGER", {"-1000000123"}, kPlain, Int(123)},
    {"Above2To31", "INTEGER", {"2147483648", "4294967296"}, kPlain, Int(7483648)},
    {"Int64Max", "INTEGER", {"9223372036854775807"}, kPlain, Int(4775807)},
    {"Int64Min", "INTEGER", {"-9223372036854775808"}, kPlain, Int(4775808)},
    // Beyond 2^63 SQLite keeps a real, whose text is its shortest exact form.
    {"Above2To63IsAReal", "INTEGER", {"9223372036854775808", "18446744073709551616"}, kPlain, Int(9551616)},
    {"RealWithFraction",
     "INTEGER",
     {"1.5"},
     kPlain,
     {},
     245,
     "Conversion failed when converting the varchar value '1.5' to data type int."},
    {"WholeRealInARealColumn", "REAL", {"12.0", "1000000123.0"}, kPlain, Int(123)},
    {"NegativeReal",
     "REAL",
     {"-3.25"},
     kPlain,
     {},
     245,
     "Conversion failed when converting the varchar value '-3.25' to data type int."},
    {"LargeReal",
     "REAL",
     {"1e20"},
     kPlain,
     {},
     245,
     "Conversion failed when converting the varchar value '1e+20' to data type int."},
    {"NumberTextInAnIntColumn", "INTEGER", {"' 12 '", "'000123'"}, kPlain, Int(123)},
    {"LettersInAnIntColumn",
     "INTEGER",
     {"12", "'abc'"},
     kPlain,
     {},
     245,
     "Conversion failed when converting the varchar value 'abc' to data type int."},
    {"TextTenCharacterIds", "TEXT", {"'1000000123'", "'1000000045'"}, kPlain, Int(123)},
    {"TextNull", "TEXT", {"NULL", "'12'"}, kPlain, Int(12)},
    {"TextEmptyAndBlanks", "TEXT", {"''", "'   '"}, kPlain, Int(0)},
    {"TextBlanksAroundDigits", "TEXT", {"' 42 '", "'  7'"}, kPlain, Int(42)},
    {"TextSigns", "TEXT", {"'-5'", "'+3'"}, kPlain, Int(3)},
    {"TextLettersBeforeTheLastSeven", "TEXT", {"'AB1234567'"}, kPlain, Int(1234567)},
    {"TextLettersInTheLastSeven",
     "TEXT",
     {"'XJ000A012'"},
     kPlain,
     {},
     245,
     "Conversion failed when converting the varchar value '000A012' to data type int."},
    {"TextBlankInside",
     "TEXT",
     {"'12 34'"},
     kPlain,
     {},
     245,
     "Conversion failed when converting the varchar value '12 34' to data type int."},
    {"TextWideCharacters",
     "TEXT",
     {"'单据12'"},
     kPlain,
     {},
     245,
     "Conversion failed when converting the varchar value '单据12' to data type int."},
    {"TextElevenDigits", "TEXT", {"'12345678901'"}, kPlain, Int(5678901)},
    {"UntypedMix", "", {"1000000123", "'1000000200'", "NULL", "12.0"}, kPlain, Int(200)},
    {"FirstFailingRowDecides",
     "TEXT",
     {"'12'", "'ab'", "'1x'"},
     kPlain,
     {},
     245,
     "Conversion failed when converting the varchar value 'ab' to data type int."},
};
// The last argument turns the case name into part of the test name, so names must be unique within
// one table and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Plain, LargestIdTest, ::testing::ValuesIn(kPlainCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The blank cases rest on len ignoring trailing blanks while right counts them. 'XJ12  ' has len
// 4, so right takes two characters, both blank, and the result is 0; 'XJ12 ' leaves '2 ', which
// gives 2. Leading blanks do count: '  XJ12' has len 6 and leaves 'XJ12', which is no number. In
// an untyped column -45 has the text '-45' and len 3, so '5' remains.
const IdCase kXjCases[] = {
    {"NoRows", "TEXT", {}, kXj, Null()},
    {"OnlyNull", "TEXT", {"NULL"}, kXj, Int(0)},
    {"SevenDigits", "TEXT", {"'XJ0000012'", "'XJ0000007'", "NULL"}, kXj, Int(12)},
    {"TenCharacterIds", "TEXT", {"'XJ12345678'", "'XJ00000009'"}, kXj, Int(2345678)},
    {"LongIds", "TEXT", {"'XJ1230000009'", "'XJ99999999999'"}, kXj, Int(9999999)},
    {"ThreeCharacters", "TEXT", {"'XJ1'"}, kXj, Int(1)},
    {"TwoCharacters", "TEXT", {"'XJ'"}, kXj, Int(0)},
    {"OneCharacter",
     "TEXT",
     {"'XJ0000012'", "'X'"},
     kXj,
     {},
     536,
     "Invalid length parameter passed to the right function."},
    {"Empty", "TEXT", {"''"}, kXj, {}, 536, "Invalid length parameter passed to the right function."},
    {"OnlyBlanks", "TEXT", {"'   '"}, kXj, {}, 536, "Invalid length parameter passed to the right function."},
    {"TrailingBlanksDoNotCount", "TEXT", {"'XJ '"}, kXj, Int(0)},
    {"TrailingBlanksShiftTheTail", "TEXT", {"'XJ12  '"}, kXj, Int(0)},
    {"TrailingBlankAfterDigits", "TEXT", {"'XJ12 '"}, kXj, Int(2)},
    {"BlankAfterThePrefix", "TEXT", {"'XJ 12'"}, kXj, Int(12)},
    {"LeadingBlanksCount",
     "TEXT",
     {"'  XJ12'"},
     kXj,
     {},
     245,
     "Conversion failed when converting the varchar value 'XJ12' to data type int."},
    {"LettersInTheTail",
     "TEXT",
     {"'XJ000A012'"},
     kXj,
     {},
     245,
     "Conversion failed when converting the varchar value '000A012' to data type int."},
    {"BlankInsideTheTail",
     "TEXT",
     {"'XJ1 2'"},
     kXj,
     {},
     245,
     "Conversion failed when converting the varchar value '1 2' to data type int."},
    {"Signs", "TEXT", {"'XJ-5'", "'XJ-7'"}, kXj, Int(-5)},
    {"DoubleSign",
     "TEXT",
     {"'XJ--5'"},
     kXj,
     {},
     245,
     "Conversion failed when converting the varchar value '--5' to data type int."},
    {"WideCharacters",
     "TEXT",
     {"'XJ单据'", "'现金12'"},
     kXj,
     {},
     245,
     "Conversion failed when converting the varchar value '单据' to data type int."},
    {"WidePrefix", "TEXT", {"'现金0000012'"}, kXj, Int(12)},
    {"IntegersInAnUntypedColumn", "", {"1000000123", "45"}, kXj, Int(123)},
    {"NegativeInUntypedColumn", "", {"-45"}, kXj, Int(5)},
    {"RealInAnUntypedColumn", "", {"1.5"}, kXj, Int(5)},
    {"Above2To63", "", {"9223372036854775808"}, kXj, Int(4775808)},
    {"FirstFailingRowDecides",
     "TEXT",
     {"'XJ0000012'", "'XJ000A012'", "'X'"},
     kXj,
     {},
     245,
     "Conversion failed when converting the varchar value '000A012' to data type int."},
    {"ShortIdBeforeBadDigits",
     "TEXT",
     {"'X'", "'XJ000A012'"},
     kXj,
     {},
     536,
     "Invalid length parameter passed to the right function."},
};
// The prefix Xj keeps these tests apart from the Plain ones, which share case names such as NoRows
// and OnlyNull.
INSTANTIATE_TEST_SUITE_P(Xj, LargestIdTest, ::testing::ValuesIn(kXjCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Other lengths and operands than the tool's own: the same expression shape, so the same step.
const IdCase kOtherShapes[] = {
    {"WithoutIsNullNullsAreSkipped", "INTEGER", {"NULL", "1000000123"}, "CAST(RIGHT(ID,7) AS INT)", Int(123)},
    {"WithoutIsNullOnlyNulls", "INTEGER", {"NULL"}, "CAST(RIGHT(ID,7) AS INT)", Null()},
    {"WholeTenDigits", "INTEGER", {"1000000123", "2147483647"}, "CAST(RIGHT(ID,10) AS INT)", Int(2147483647)},
    {"TenDigitsOverflow",
     "INTEGER",
     {"2147483648"},
     "CAST(RIGHT(ID,10) AS INT)",
     {},
     248,
     "The conversion of the varchar value '2147483648' overflowed an int column."},
    {"NegativeWholeFits", "INTEGER", {"-2147483648"}, "CAST(RIGHT(ID,11) AS INT)", Int(-2147483648LL)},
    {"NegativeWholeOverflows",
     "INTEGER",
     {"-2147483649"},
     "CAST(RIGHT(ID,20) AS INT)",
     {},
     248,
     "The conversion of the varchar value '-2147483649' overflowed an int column."},
    {"TenOfElevenDigitsOverflow",
     "INTEGER",
     {"12345678901"},
     "CAST(RIGHT(ID,10) AS INT)",
     {},
     248,
     "The conversion of the varchar value '2345678901' overflowed an int column."},
    {"Int64MaxLastNine", "INTEGER", {"9223372036854775807"}, "CAST(RIGHT(ID,9) AS INT)", Int(854775807)},
    {"Int64MinWhole",
     "INTEGER",
     {"-9223372036854775808"},
     "CAST(RIGHT(ID,30) AS INT)",
     {},
     248,
     "The conversion of the varchar value '-9223372036854775808' overflowed an int column."},
    {"LengthZero", "INTEGER", {"1000000123"}, "CAST(RIGHT(ID,0) AS INT)", Int(0)},
    {"NegativeLength",
     "INTEGER",
     {"1000000123"},
     "CAST(RIGHT(ID,-1) AS INT)",
     {},
     536,
     "Invalid length parameter passed to the right function."},
    {"NullLength", "INTEGER", {"1000000123"}, "CAST(RIGHT(ID,NULL) AS INT)", Null()},
    {"LengthAsText", "INTEGER", {"1000000123"}, "CAST(RIGHT(ID,'3') AS INT)", Int(123)},
    {"LengthFromTheRow", "INTEGER", {"1000000123", "1000000999"}, "CAST(RIGHT(ID,len(ID)-7) AS INT)", Int(999)},
    {"TextLengthNotANumber",
     "INTEGER",
     {"1000000123"},
     "CAST(RIGHT(ID,'x') AS INT)",
     {},
     245,
     "Conversion failed when converting the varchar value 'x' to data type int."},
    {"OtherTailLength",
     "TEXT",
     {"'XJ0000012'", "'XJA0000099'"},
     "CAST(RIGHT(isnull(right(ID,len(ID)-3),0),7) AS INT)",
     Int(99)},
    {"TailOfFive", "TEXT", {"'XJ0012345'"}, "CAST(RIGHT(isnull(right(ID,len(ID)-2),0),5) AS INT)", Int(12345)},
    {"IsNullWithTextFallback", "TEXT", {"NULL"}, "CAST(RIGHT(isnull(right(ID,len(ID)-2),'77'),7) AS INT)", Int(77)},
    {"IsNullWithBadFallback",
     "TEXT",
     {"NULL"},
     "CAST(RIGHT(isnull(right(ID,len(ID)-2),'z'),7) AS INT)",
     {},
     245,
     "Conversion failed when converting the varchar value 'z' to data type int."},
    {"RealColumnLengthFromTheRow", "REAL", {"1000000123.0"}, "CAST(RIGHT(ID,len(ID)-7) AS INT)", Int(123)},
};
// In these shapes the cut can leave more than seven digits, so the int range comes into play: the
// last ten of 12345678901 are 2345678901, above 2147483647, hence 248. A length may also come from
// the row: len(1000000999)-7 is 3, which leaves '999'. Length 0 leaves an empty text and gives 0,
// whereas a NULL length gives NULL.
INSTANTIATE_TEST_SUITE_P(OtherShapes, LargestIdTest, ::testing::ValuesIn(kOtherShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// Random values of every kind against an independent route: the same expression with its text
// passed through a concatenation before CAST, which SQLite then evaluates one function at a time
// (RIGHT, then CAST of a text). Both must give the same value or the same error, as must the
// expression row by row.
class LargestIdAgreementTest : public LocalServerTest {
protected:
    // The connection stays open for the whole test, since the rows are replaced in every round.
    LargestIdAgreementTest() : data(file("ZXDATA_001_2010")) {
        // Skips the wait for the disk at each commit, which the many small DELETE and INSERT
        // commits would otherwise pay. It gives up durability after a power loss, which does not
        // matter for test data.
        data.exec("PRAGMA synchronous=OFF");
        // Creates T_TEXT, T_INTEGER, T_NONE and T_REAL. The untyped column needs a table name of
        // its own, NONE, and the test body has to spell it the same way.
        for (const char* type : kTypes)
            data.exec(std::string("CREATE TABLE T_") + (*type ? type : "NONE") + " (cCode TEXT, ID " + type +
                      ", fQty REAL)");
    }

    // The value or the error a statement gives, as one text.
    std::string outcome(const std::string& sql) {
        // Puts results and failures into one comparable form, so that a single EXPECT_EQ covers a
        // value against a value, an error against an error, and a mix of the two. Code and
        // description both take part in the comparison.
        try {
            const ResultTable t = query(sql);
            // Checked before indexing, as a result without rows has no rows[0].
            if (t.rows.size() != 1 || t.rows[0].size() != 1) return "not one value";
            return Show(t.rows[0][0]);
        } catch (const DbError& e) {
            return "error " + std::to_string(e.nativeCode()) + ": " + e.description();
        }
    }

    // Returns an SQLite literal ready to be spliced into an INSERT, quoted where it is a text. One
    // draw picks among four equally likely kinds: a listed edge value, an integer, a real or a
    // text.
    std::string randomValue() {
        // Values next to a limit: seven against eight characters (-999999 keeps its sign under
        // RIGHT 7, -1000000 does not), the ends of the 32-bit and 64-bit ranges, and reals whose
        // text has a point or an exponent.
        static const char* const kEdges[] = {"0",
                                             "-1",
                                             "9999999",
                                             "10000000",
                                             "-999999",
                                             "-1000000",
                                             "-1234567",
                                             "2147483647",
                                             "2147483648",
                                             "-2147483648",
                                             "-2147483649",
                                             "9223372036854775807",
                                             "-9223372036854775808",
                                             "9223372036854775808",
                                             "1e20",
                                             "1e15",
                                             "12.0",
                                             "-3.25",
                                             "NULL",
                                             "''",
                                             "'   '"};
        // The six digits must stay at the front, because the text case draws from the first six
        // entries when it wants a digit. No piece is a single quote, which would end the literal
        // early.
        static const char* const kPieces[] = {"0", "1", "2", "5", "7",  "9", " ", "-",
                                              "+", "X", "J", "a", "单", ".", "e"};
        switch (rng() % 4) {
            case 0:
                return kEdges[rng() % std::size(kEdges)];
            case 1: {  // an integer of any magnitude and sign
                // The random shift spreads the magnitudes: a shift of 60 leaves 0 to 15, a shift
                // of 0 leaves all 64 bits. Without it nearly every value would have 18 or more
                // digits, and short IDs would hardly occur.
                const auto v = static_cast<std::int64_t>(rng() >> (rng() % 64));
                return std::to_string(rng() % 3 == 0 ? -v : v);
            }
            case 2: {  // a real
                char buf[40];
                // The divisor is a power of two from 1 to 2^39, so the division itself adds no
                // rounding. Seventeen significant digits are enough for SQLite to read back the
                // same double.
                std::snprintf(
                    buf, sizeof buf, "%.17g",
                    static_cast<double>(static_cast<std::int64_t>(rng())) / static_cast<double>(1ULL << (rng() % 40)));
                std::string r = buf;
                // A whole number printed without point or exponent would be read as an integer
                // literal, so 5 becomes 5.0 and stays a real.
                if (r.find_first_of(".e") == std::string::npos) r += ".0";
                return r;
            }
            default: {  // a text of digits, blanks, signs, letters and wide characters
                std::string t = "'";
                // Lengths run from 0 to 12, on both sides of the seven-character cut; 0 gives an
                // empty text.
                const std::size_t length = rng() % 13;
                // Half of the draws are digits outright and the other half hit one in 6 of 15
                // cases, so about 70 percent of the characters are digits. That keeps convertible
                // texts common enough beside the failing ones.
                for (std::size_t i = 0; i < length; ++i)
                    t += rng() % 2 ? kPieces[rng() % 6] : kPieces[rng() % std::size(kPieces)];
                return t + "'";
            }
        }
    }

    // The test body goes through these by round number, so each type gets 75 of the 300 rounds.
    static constexpr const char* kTypes[] = {"TEXT", "INTEGER", "", "REAL"};
    // The fixed seed makes a failing round come back on the next run of the same build. Adding or
    // removing a draw changes every value after it.
    std::mt19937_64 rng{20100101};
    RawDb data;
};

// Each round puts one random value into one table and tries three expressions on it. With a single
// row, MAX and the plain SELECT must give the same answer, so both are held against one reference.
TEST_F(LargestIdAgreementTest, EveryFormAgreesWithTheStepByStepRoute) {
    for (int round = 0; round < 300; ++round) {
        const std::string type = kTypes[round % std::size(kTypes)];
        const std::string table = "ZXDATA_001_2010..T_" + (type.empty() ? std::string("NONE") : type);
        const std::string value = randomValue();
        // Emptying the table first keeps it at exactly one row. With more, the SELECT without MAX
        // would return several rows and outcome would report "not one value".
        data.exec("DELETE FROM T_" + (type.empty() ? std::string("NONE") : type) + "; INSERT INTO T_" +
                  (type.empty() ? std::string("NONE") : type) + " VALUES ('c', " + value + ", 1.0)");
        // Two rounds in three use the length 7; the others draw 0 to 21, enough to cover a whole
        // 20-character ID such as -9223372036854775808 and one beyond.
        const std::string n = std::to_string(round % 3 ? 7 : rng() % 22);
        // Odd rounds, which are the INTEGER and REAL ones, cut two characters; even rounds, TEXT
        // and untyped, draw 0 to 4. An ID shorter than the cut makes the length negative, so the
        // 536 error is compared as well.
        const std::string k = std::to_string(round % 2 ? 2 : rng() % 5);
        // {inner text expression, as the tool or a caller writes it}
        const std::string texts[] = {
            "RIGHT(isnull(ID,0)," + n + ")",
            "RIGHT(isnull(right(ID,len(ID)-" + k + "),0)," + n + ")",
            "RIGHT(ID," + n + ")",
        };
        for (const std::string& text : texts) {
            // Adds the column type, the stored value and the expression to any failure below,
            // since the compared outcomes alone would not show which input led to them.
            SCOPED_TRACE(type + " column holding " + value + ": " + text);
            const std::string reference = outcome("Select MAX(CAST(" + text + " + '' AS INT)) from " + table);
            EXPECT_EQ(outcome("Select MAX(CAST(" + text + " AS INT)) from " + table), reference);
            EXPECT_EQ(outcome("Select CAST(" + text + " AS INT) from " + table), reference);
        }
    }
}

}  // namespace
}  // namespace quillan::db::local::testing
