// SQL Server's semantics of the functions and operators the tool's statements use.
#include "tests/platform/test_local_server_fixture.h"

namespace quillan::db::local::testing {
namespace {

// The error field decides which half of a case counts: at 0 the value is compared with expected,
// otherwise expected is ignored and the error number is checked.
struct ExprCase {
    const char* expr;               // the SELECT list
    const char* from;               // "" or a table of ZXDATA_001_2010
    Value expected;                 // when no error
    int error = 0;                  // SQL Server's error number
    const char* message = nullptr;  // the exact description, where it matters
};

// GoogleTest finds this overload through the argument's namespace and prints the expression
// instead of the bytes of the struct.
void PrintTo(const ExprCase& c, std::ostream* os) { *os << c.expr; }

class FunctionTest : public LocalServerTest, public ::testing::WithParamInterface<ExprCase> {
protected:
    // The base constructor has already created the data file, and no session is open yet. Each
    // table gets exactly one row, because scalar accepts no other count. The declared column types
    // matter as well: a NULL in cText and a NULL in iNum take a replacement differently.
    FunctionTest() {
        RawDb data(file("ZXDATA_001_2010"));
        data.exec(
            "CREATE TABLE NULLS (cText TEXT, iNum INTEGER);  INSERT INTO NULLS VALUES (NULL, NULL);"
            "CREATE TABLE VALS (cText TEXT, iNum INTEGER);   INSERT INTO VALS VALUES ('  ab  ', 42);");
    }
};

TEST_P(FunctionTest, GivesSqlServersResult) {
    const ExprCase& c = GetParam();
    std::string sql = std::string("SELECT ") + c.expr;
    // An empty from leaves the clause out. With VALS, RIGHT(iNum,1) becomes SELECT RIGHT(iNum,1)
    // FROM ZXDATA_001_2010..VALS.
    if (*c.from) sql += std::string(" FROM ZXDATA_001_2010..") + c.from;
    if (c.error == 0) {
        const Value v = scalar(sql);
        EXPECT_EQ(v, c.expected) << sql << " gave " << Show(v);
        return;
    }
    const auto e = errorOf(sql);
    ASSERT_TRUE(e) << sql;
    EXPECT_EQ(e->nativeCode(), c.error) << e->description();
    if (c.message) {
        EXPECT_EQ(e->description(), c.message);
    }
}

// A number becomes text first, so RIGHT(1000000123,7) is '0000123' with its zeros kept. The length
// counts characters, not bytes, and one beyond the text returns all of it, while a negative one is
// an error. NULL in either argument gives NULL.
const ExprCase kRight[] = {
    {"RIGHT('abcdef',3)", "", Text("def")},
    {"RIGHT('abc',10)", "", Text("abc")},
    {"RIGHT('abc',0)", "", Text("")},
    {"RIGHT('ab  ',3)", "", Text("b  ")},
    {"RIGHT(NULL,2)", "", Null()},
    {"RIGHT('abc',NULL)", "", Null()},
    {"RIGHT(1000000123,7)", "", Text("0000123")},
    {"RIGHT(-45,3)", "", Text("-45")},
    {"RIGHT(iNum,1)", "VALS", Text("2")},
    {"RIGHT(cText,3)", "NULLS", Null()},
    {"RIGHT('账套演示',2)", "", Text("演示")},
    {"RIGHT('abc','2')", "", Text("bc")},
    {"RIGHT('abc',-1)", "", {}, 536, "Invalid length parameter passed to the right function."},
    {"RIGHT('abc')", "", {}, 174, "The right function requires 2 argument(s)."},
};
// Each table has its own prefix, so a failing case is listed under its function, as in
// Right/FunctionTest.
INSTANTIATE_TEST_SUITE_P(Right, FunctionTest, ::testing::ValuesIn(kRight));

// Trailing blanks do not count but leading ones do, so '  ab  ' has length 4. LEN('a')-2 is -1, a
// length that RIGHT refuses, so short codes matter where the two are nested.
const ExprCase kLen[] = {
    {"LEN('abc')", "", Int(3)},
    {"LEN('abc   ')", "", Int(3)},
    {"LEN('  abc')", "", Int(5)},
    {"LEN('')", "", Int(0)},
    {"LEN('   ')", "", Int(0)},
    {"LEN(NULL)", "", Null()},
    {"LEN(12345)", "", Int(5)},
    {"LEN(-12)", "", Int(3)},
    {"LEN('演示账套')", "", Int(4)},
    {"LEN(cText)", "VALS", Int(4)},
    {"LEN(cText)", "NULLS", Null()},
    {"LEN(cText)-2", "VALS", Int(2)},
    {"LEN(cText)-2", "NULLS", Null()},
    {"LEN('a')-2", "", Int(-1)},
    {"LEN('a','b')", "", {}, 174, "The len function requires 1 argument(s)."},
};
INSTANTIATE_TEST_SUITE_P(Len, FunctionTest, ::testing::ValuesIn(kLen));

// The first argument sets the type of the result: a NULL iNum turns '12' into 12 and fails on 'x'.
// The replacement is converted only when it is needed, so 'x' does no harm where iNum is 42.
const ExprCase kIsNull[] = {
    {"ISNULL(NULL,5)", "", Int(5)},
    {"ISNULL(7,5)", "", Int(7)},
    {"ISNULL('a','b')", "", Text("a")},
    {"isnull(cText,0)", "NULLS", Text("0")},  // a text column takes the replacement as text
    {"isnull(cText,0)", "VALS", Text("  ab  ")},
    {"IsNull(iNum,0)", "NULLS", Int(0)},
    {"ISNULL(iNum,'12')", "NULLS", Int(12)},
    {"ISNULL(iNum,'x')", "NULLS", {}, 245, "Conversion failed when converting the varchar value 'x' to data type int."},
    {"ISNULL(iNum,'x')", "VALS", Int(42)},
    {"isnull(right(cText,len(cText)-2),0)", "NULLS", Text("0")},
    {"ISNULL(NULL,NULL)", "", Null()},
};
INSTANTIATE_TEST_SUITE_P(IsNull, FunctionTest, ::testing::ValuesIn(kIsNull));

// The error number tells the causes apart: 245 is text that is no whole number, 248 is
// whole-number text outside -2147483648 to 2147483647, and 8115 is a number outside that range.
// Blank text gives 0, and blanks around the digits are ignored, but one between them is not.
// Nested, RIGHT('XJ 12',3) yields ' 12' and so 12, while ten digits such as 2345678901 can
// overflow.
const ExprCase kCast[] = {
    {"CAST('123' AS INT)", "", Int(123)},
    {"CAST(' 42  ' AS INT)", "", Int(42)},
    {"CAST('-7' AS INT)", "", Int(-7)},
    {"CAST('+7' AS INT)", "", Int(7)},
    {"CAST('0000123' AS INT)", "", Int(123)},
    {"CAST('' AS INT)", "", Int(0)},
    {"CAST('   ' AS INT)", "", Int(0)},
    {"CAST(NULL AS INT)", "", Null()},
    {"CAST(2147483647 AS INT)", "", Int(2147483647)},
    {"CAST('2147483647' AS INT)", "", Int(2147483647)},
    {"CAST('-2147483648' AS INT)", "", Int(-2147483648LL)},
    {"CAST(cText AS INT)", "NULLS", Null()},
    {"cast(iNum as int)", "VALS", Int(42)},
    {"CAST('1.5' AS INT)", "", {}, 245, "Conversion failed when converting the varchar value '1.5' to data type int."},
    {"CAST('1e3' AS INT)", "", {}, 245},
    {"CAST('abc' AS INT)", "", {}, 245, "Conversion failed when converting the varchar value 'abc' to data type int."},
    {"CAST('0x1A' AS INT)", "", {}, 245},
    {"CAST('1 2' AS INT)", "", {}, 245},
    {"CAST('１２' AS INT)", "", {}, 245},  // full-width digits are no digits
    {"CAST(cText AS INT)",
     "VALS",
     {},
     245,
     "Conversion failed when converting the varchar value '  ab  ' to data type int."},
    {"CAST('2147483648' AS INT)",
     "",
     {},
     248,
     "The conversion of the varchar value '2147483648' overflowed an int column."},
    {"CAST('-2147483649' AS INT)", "", {}, 248},
    {"CAST('99999999999999999999999' AS INT)", "", {}, 248},
    {"CAST(2147483648 AS INT)", "", {}, 8115, "Arithmetic overflow error converting expression to data type int."},
    {"CAST(-2147483649 AS INT)", "", {}, 8115},
    // CAST over RIGHT, as the largest-id statements nest them.
    {"CAST(RIGHT(1000000123,7) AS INT)", "", Int(123)},
    {"CAST(RIGHT('XJ 12',3) AS INT)", "", Int(12)},
    {"CAST(RIGHT(NULL,7) AS INT)", "", Null()},
    {"CAST(RIGHT(cText,len(cText)-2) AS INT)", "NULLS", Null()},
    {"CAST(RIGHT('abc',-1) AS INT)", "", {}, 536, "Invalid length parameter passed to the right function."},
    {"CAST(RIGHT('XJ00A0012',7) AS INT)",
     "",
     {},
     245,
     "Conversion failed when converting the varchar value '00A0012' to data type int."},
    {"CAST(RIGHT('12345678901',10) AS INT)",
     "",
     {},
     248,
     "The conversion of the varchar value '2345678901' overflowed an int column."},
};
INSTANTIATE_TEST_SUITE_P(Cast, FunctionTest, ::testing::ValuesIn(kCast));

// Plus joins only when both sides are text. One integer makes it a sum and the other side is
// converted, so '5'+1 is 6 and 'x'+1 fails. NULL on either side gives NULL, and a sum past the int
// range is an error instead of wrapping. Minus has no text form, so 'a'-'b' is refused.
const ExprCase kPlus[] = {
    {"'a'+'b'", "", Text("ab")},
    {"'['+'001'+']'+'演示'", "", Text("[001]演示")},
    {"'a'+NULL", "", Null()},
    {"'a'+cText", "NULLS", Null()},
    {"'<'+cText+'>'", "VALS", Text("<  ab  >")},
    {"1+2", "", Int(3)},
    {"'5'+1", "", Int(6)},
    {"1+' 5'", "", Int(6)},
    {"iNum+'8'", "VALS", Int(50)},
    {"NULL+1", "", Null()},
    {"iNum+1", "NULLS", Null()},
    {"3-5", "", Int(-2)},
    {"-5", "", Int(-5)},
    {"-iNum", "VALS", Int(-42)},
    {"len('abcd')-2", "", Int(2)},
    {"'x'+1", "", {}, 245, "Conversion failed when converting the varchar value 'x' to data type int."},
    {"2147483647+1", "", {}, 8115, "Arithmetic overflow error converting expression to data type int."},
    {"'a'-'b'", "", {}, 402},
};
INSTANTIATE_TEST_SUITE_P(Plus, FunctionTest, ::testing::ValuesIn(kPlus));

// MAX over no rows still returns one row holding NULL, which scalar can read. The isnull inside
// does not change that for EMPTY_T, since it has no row to act on; a statement that wants 0 needs
// another IsNull outside. A MAX inside a MAX and a plain column beside one without grouping are
// refused.
const ExprCase kMax[] = {
    {"MAX(ID)", "RDRECORD", Int(2000000100)},
    {"MAX(ID)", "EMPTY_T", Null()},
    {"MAX(cText)", "NULLS", Null()},
    {"MAX(CAST(RIGHT(isnull(ID,0),7) AS INT))", "RDRECORD", Int(123)},
    {"MAX(CAST(RIGHT(isnull(ID,0),7) AS INT))", "EMPTY_T", Null()},
    {"MAX(MAX(ID))", "RDRECORD", {}, 130},
    {"cCode, MAX(ID)", "RDRECORD", {}, 8120},
};
INSTANTIATE_TEST_SUITE_P(Max, FunctionTest, ::testing::ValuesIn(kMax));

}  // namespace
}  // namespace quillan::db::local::testing
