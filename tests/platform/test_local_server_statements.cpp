// The tool's own statements, and the way the local server refuses what lies beyond them.
#include "tests/platform/test_local_server_fixture.h"

namespace quillan::db::local::testing {
namespace {

using Rows = std::vector<std::vector<Value>>;

// The statement spells the columns iFatherID and iChildID, the table iFatherId and iChildId.
// Columns that are named in the select list come back in the statement's spelling.
TEST_F(LocalServerTest, IdentityReadGivesTheRowsCountersUnderTheNamesAsWritten) {
    const ResultTable t =
        query("Select iFatherID,iChildID from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='RD'");
    EXPECT_TRUE(t.hasResultSet);
    EXPECT_EQ(t.columns, (std::vector<std::string>{"iFatherID", "iChildID"}));
    EXPECT_EQ(t.rows, (Rows{{Int(120), Int(340)}}));
}

// With "*" there is no spelling in the statement to follow, so the names come from the table
// definition. A condition that matches nothing gives an empty row list, not an error.
TEST_F(LocalServerTest, LookupSelectsEveryColumnInTableOrder) {
    const ResultTable t = query("Select * from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='RD'");
    EXPECT_EQ(t.columns, (std::vector<std::string>{"cAcc_ID", "cVouchType", "iFatherId", "iChildId"}));
    EXPECT_EQ(t.rows, (Rows{{Text("001"), Text("RD"), Int(120), Int(340)}}));
    EXPECT_TRUE(query("Select * from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='PU'").rows.empty());
}

// The digits are cut per row before the maximum is taken. The largest ID in RDRECORD is
// 2000000100, whose last seven digits give 100, yet the result is 123, from another row. The
// computed column has no name, so its header is the empty string.
TEST_F(LocalServerTest, PlainMaximumCountsTheLastSevenDigitsAndNullAsZero) {
    const ResultTable t = query("Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..RDRECORD");
    EXPECT_EQ(t.columns, (std::vector<std::string>{""}));
    EXPECT_EQ(t.rows, (Rows{{Int(123)}}));
    // isnull works on each row, so a table without rows still has NULL as its maximum. The repair
    // statements below need their outer IsNull for this reason.
    EXPECT_EQ(scalar("Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..EMPTY_T"), Null());
}

// Each number is shortened by its two leading characters before the digits are cut. A value such
// as 'XJ0000012' has length 9, so right(...,7) leaves '0000012', which casts to 12.
TEST_F(LocalServerTest, XjMaximumDropsTheFirstTwoCharacters) {
    EXPECT_EQ(scalar("Select MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) from "
                     "ZXDATA_001_2010..Ap_CloseBill"),
              Int(12));
}

// Between texts, "+" concatenates. The sort column CACC_ID is not itself an output column, which
// is allowed here but refused with error 145 under DISTINCT.
TEST_F(LocalServerTest, AccountQueryJoinsIdAndNameInIdOrder) {
    const ResultTable t = query("SELECT '[' + CACC_ID + ']'+CACC_NAME FROM ZXSYSTEM..ZA_ACCOUNT ORDER BY CACC_ID");
    EXPECT_EQ(t.columns, (std::vector<std::string>{""}));
    EXPECT_EQ(t.rows, (Rows{{Text("[001]演示账套")}, {Text("[002]第二账套")}}));
}

TEST_F(LocalServerTest, YearQueryGivesEachYearOnceAscending) {
    const ResultTable t =
        query(" SELECT  distinct iYear FROM    ZXSystem..ZA_period where   cAcc_ID='001' order by iYear");
    EXPECT_EQ(t.columns, (std::vector<std::string>{"iYear"}));
    EXPECT_EQ(t.rows, (Rows{{Int(2009)}, {Int(2010)}}));
}

// One repair statement and the complete ZA_IDENTITY table expected after it, so that each case
// also shows that the other rows were left alone.
struct RepairCase {
    const char* name;
    const char* setup;  // run on ZXSYSTEM first, or ""
    const char* statement;
    std::vector<std::string> identity;  // ZA_IDENTITY afterwards, in row order
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name on failure
// instead of the raw bytes of the struct.
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

class RepairTest : public LocalServerTest, public ::testing::WithParamInterface<RepairCase> {};

// Runs the optional setup, then the statement, and compares the whole table. A writing statement
// must also report that it has no result set, which sets it apart from a query that found no rows.
TEST_P(RepairTest, WritesTheLargestIds) {
    const RepairCase& c = GetParam();
    // The setup goes straight to the database file, past the local server, so it may use SQL that
    // the server refuses, such as INSERT ... VALUES.
    if (*c.setup) RawDb(file("ZXSYSTEM")).exec(c.setup);
    const ResultTable t = query(c.statement);
    EXPECT_FALSE(t.hasResultSet);
    EXPECT_EQ(identityRows(), c.identity);
}

// The rows the fixture starts with, as account, type, father id and child id. ErrorTest uses them
// as proof that nothing changed. This must stay above kRepairs, which reads it during static
// initialization, and that runs in order of definition within a file.
const std::vector<std::string> kBefore = {"001|RD|120|340", "001|BILLVOUCH|5|6", "002|RD|9|9"};
// Gives a changed copy and leaves the argument's source alone, since rows is taken by value. An
// index within the list replaces that row, one past the end appends: With(kBefore, 3, ...) adds a
// fourth row to the three.
std::vector<std::string> With(std::vector<std::string> rows, std::size_t index, std::string row) {
    if (index < rows.size())
        rows[index] = std::move(row);
    else
        rows.push_back(std::move(row));
    return rows;
}

// RD starts at 120 and 340 and becomes 123 and 350, the maxima of RDRECORD and RDRECORDS. EMPTY_T
// has a NULL maximum, which the outer IsNull turns into 0. UpdateXj finds the stored 'XJ' through
// 'xj', while InsertXj stores 'Xj' just as written. UpdateSeveralRows has two rows that match, and
// both must change.
const RepairCase kRepairs[] = {
    {"UpdateWithDetail", "",
     "UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) FROM "
     "ZXDATA_001_2010..RDRECORD),0) ,iChildId = IsNull((SELECT MAX(CAST(RIGHT(isnull(AUTOID,0),7) AS INT)) FROM "
     "ZXDATA_001_2010..RDRECORDS),0) WHERE  cAcc_ID = '001' and cVouchType='RD'",
     With(kBefore, 0, "001|RD|123|350")},
    {"UpdateXj", "INSERT INTO ZA_IDENTITY VALUES ('001','XJ',1,1)",
     "UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT "
     "MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) FROM ZXDATA_001_2010..Ap_CloseBill),0) "
     ",iChildId = 0 WHERE  cAcc_ID = '001' and cVouchType='xj'",
     With(kBefore, 3, "001|XJ|12|0")},
    {"UpdateWithoutDetail", "",
     "UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) FROM "
     "ZXDATA_001_2010..EMPTY_T),0) ,iChildId = 0 WHERE  cAcc_ID = '001' and cVouchType='BILLVOUCH'",
     With(kBefore, 1, "001|BILLVOUCH|0|0")},
    {"UpdateSeveralRows", "INSERT INTO ZA_IDENTITY VALUES ('001','RD',1,2)",
     "UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) FROM "
     "ZXDATA_001_2010..RDRECORD),0) ,iChildId = IsNull((SELECT MAX(CAST(RIGHT(isnull(AUTOID,0),7) AS INT)) FROM "
     "ZXDATA_001_2010..RDRECORDS),0) WHERE  cAcc_ID = '001' and cVouchType='RD'",
     With(With(kBefore, 0, "001|RD|123|350"), 3, "001|RD|123|350")},
    {"InsertWithDetail", "",
     "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','PU', IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) "
     "FROM ZXDATA_001_2010..RDRECORD),0),  IsNull((SELECT MAX(CAST(RIGHT(isnull(AUTOID,0),7) AS INT)) FROM "
     "ZXDATA_001_2010..RDRECORDS),0)",
     With(kBefore, 3, "001|PU|123|350")},
    {"InsertXj", "",
     "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','Xj', IsNull((SELECT "
     "MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) FROM ZXDATA_001_2010..Ap_CloseBill),0) "
     ",0 ",
     With(kBefore, 3, "001|Xj|12|0")},
    {"InsertWithoutDetail", "",
     "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','SA', IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) "
     "FROM ZXDATA_001_2010..EMPTY_T),0) ,0 ",
     With(kBefore, 3, "001|SA|0|0")},
};
// GoogleTest builds test names from these strings, so each case name must be unique and hold
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Forms, RepairTest, ::testing::ValuesIn(kRepairs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalServerTest, RepairedRowComparesEqualToTheMaxima) {
    query(
        "UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) "
        "FROM ZXDATA_001_2010..RDRECORD),0) ,iChildId = IsNull((SELECT MAX(CAST(RIGHT(isnull(AUTOID,0),7) AS "
        "INT)) FROM ZXDATA_001_2010..RDRECORDS),0) WHERE  cAcc_ID = '001' and cVouchType='RD'");
    // Reads the row back through the server, the way a later check would, rather than from the
    // database file.
    const ResultTable ident =
        query("Select iFatherID,iChildID from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='RD'");
    // The values a check then compares, of the same kind on both sides (123 and 350 by the fixture's ids).
    ASSERT_EQ(ident.rows, (Rows{{Int(123), Int(350)}}));
    // The indexing relies on the assertion above, which has stopped the test if the row is absent.
    EXPECT_EQ(ident.rows[0][0],
              scalar("Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..RDRECORD"));
    EXPECT_EQ(ident.rows[0][1],
              scalar("Select MAX(CAST(RIGHT(isnull(AUTOID,0),7) AS INT)) from ZXDATA_001_2010..RDRECORDS"));
}

TEST_F(LocalServerTest, NamesAndTextsCompareAsUnderACaseInsensitiveCollation) {
    // Stored in lower case with a trailing blank; the query for 'RD' must find it, because neither
    // case nor trailing blanks count in comparisons.
    RawDb(file("ZXSYSTEM")).exec("INSERT INTO ZA_IDENTITY VALUES ('003','rd ',7,8)");
    const ResultTable t =
        query("select IFATHERID from zxsystem..za_identity where CACC_ID = '003' and cvouchtype = 'RD'");
    EXPECT_EQ(t.columns, (std::vector<std::string>{"IFATHERID"}));
    EXPECT_EQ(t.rows, (Rows{{Int(7)}}));
    // The four rows now hold RD, BILLVOUCH, RD and 'rd '. DISTINCT follows the same comparison
    // rule, so 'rd ' falls together with RD and two values remain.
    EXPECT_EQ(query("SELECT DISTINCT cVouchType FROM ZXSYSTEM..ZA_IDENTITY ORDER BY cVouchType").rows.size(), 2u);
    // Bracketed names resolve like plain ones.
    EXPECT_EQ(scalar("SELECT [iFatherId] FROM [ZXSYSTEM]..[ZA_IDENTITY] WHERE [cVouchType] = 'BILLVOUCH'"), Int(5));
}

// A doubled quote inside a literal stands for one quote. The second query looks for an account
// named ' OR '1'='1 and finds none. Were the literal ended early, its OR would become a condition
// that is true for each account.
TEST_F(LocalServerTest, QuotesInsideLiteralsAreData) {
    RawDb(file("ZXSYSTEM")).exec("INSERT INTO ZA_ACCOUNT VALUES ('003','O''Brien')");
    EXPECT_EQ(scalar("SELECT CACC_ID FROM ZXSYSTEM..ZA_ACCOUNT WHERE CACC_NAME = 'O''Brien'"), Text("003"));
    EXPECT_TRUE(query("SELECT CACC_ID FROM ZXSYSTEM..ZA_ACCOUNT WHERE CACC_NAME = ''' OR ''1''=''1'").rows.empty());
}

TEST_F(LocalServerTest, UnqualifiedNamesResolveInTheCurrentDatabase) {
    EXPECT_EQ(session().defaultDatabase(), "master");
    // Given in lower case, but reported below in the spelling of the database file. From here on
    // RDRECORD needs no database in front.
    session().setDefaultDatabase("zxdata_001_2010");
    EXPECT_EQ(session().defaultDatabase(), "ZXDATA_001_2010");
    EXPECT_EQ(scalar("Select MAX(ID) from RDRECORD"), Int(2000000100));
    try {
        session().setDefaultDatabase("ZXDATA_001_2011");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.nativeCode(), 911);
        EXPECT_EQ(e.description(),
                  "Database 'ZXDATA_001_2011' does not exist. Make sure that the name is entered correctly.");
    }
    // A failed switch leaves the former database current.
    EXPECT_EQ(session().defaultDatabase(), "ZXDATA_001_2010");
}

TEST_F(LocalServerTest, ManyDatabasesInOneSession) {
    // Sixteen databases, 1990 to 2005, are more than the ten that SQLite lets one connection
    // attach by default, so the session cannot just attach each one and keep it. Each table holds
    // its own year, which shows up a mix-up between databases.
    for (int year = 1990; year < 2006; ++year)
        RawDb(file("ZXDATA_001_" + std::to_string(year)))
            .exec("CREATE TABLE RDRECORD (ID INTEGER); INSERT INTO RDRECORD VALUES (" + std::to_string(year) + ")");
    // The second round returns to databases that were used before the others came, so coming back
    // to an earlier one must work too.
    for (int round = 0; round < 2; ++round)
        for (int year = 1990; year < 2006; ++year)
            EXPECT_EQ(scalar("Select MAX(ID) from ZXDATA_001_" + std::to_string(year) + "..RDRECORD"), Int(year));
}

// Another program may change a database's tables while a session holds it attached: each
// statement sees the tables and columns as they are when it runs.
TEST_F(LocalServerTest, TablesChangedByAnotherProgramAreSeenAtTheNextStatement) {
    // The same statement text is run before the table exists, while it exists, after its column is
    // renamed and after the table is dropped. An answer remembered by text would be wrong at the
    // next step.
    const std::string maxId = "Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..LATER";
    const auto missing = errorOf(maxId);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->description(), "Invalid object name 'ZXDATA_001_2010..LATER'.");

    // A second connection, kept open to the end of the test, plays the other program.
    RawDb data(file("ZXDATA_001_2010"));
    data.exec("CREATE TABLE LATER (cCode TEXT, ID INTEGER); INSERT INTO LATER VALUES ('a', 1000000077)");
    // The last seven digits of 1000000077 are 0000077, so 77.
    EXPECT_EQ(scalar(maxId), Int(77));

    data.exec("ALTER TABLE LATER RENAME COLUMN ID TO ID_OLD");
    const auto renamed = errorOf(maxId);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->description(), "Invalid column name 'ID'.");
    // Without RIGHT the whole number comes back, which shows that the row itself survived the
    // rename.
    EXPECT_EQ(scalar("Select MAX(ID_OLD) from ZXDATA_001_2010..LATER"), Int(1000000077));

    // A text column now: the replacement of a NULL becomes text.
    data.exec("DROP TABLE LATER; CREATE TABLE later (ID TEXT); INSERT INTO later VALUES (NULL), ('XJ00042')");
    // The table is now called "later" and is still found as LATER.
    const ResultTable t = query("Select isnull(ID,0) from ZXDATA_001_2010..LATER");
    EXPECT_EQ(t.rows, (Rows{{Text("0")}, {Text("XJ00042")}}));
    // "*" must give the one column of the new table, not the two that the dropped table had.
    EXPECT_EQ(query("Select * from ZXDATA_001_2010..LATER").columns, std::vector<std::string>{"ID"});

    data.exec("DROP TABLE later");
    const auto dropped = errorOf(maxId);
    ASSERT_TRUE(dropped);
    // A table that has gone is reported with the number used for one that never existed.
    EXPECT_EQ(dropped->nativeCode(), 208);
}

// Real, text and integer values come back as different kinds of Value, not all as text.
TEST_F(LocalServerTest, ValuesKeepTheirKinds) {
    RawDb(file("ZXDATA_001_2010"))
        .exec("CREATE TABLE MIX (r REAL, t TEXT, i INTEGER); INSERT INTO MIX VALUES (1.5, '中文', 3)");
    const ResultTable t = query("SELECT * FROM ZXDATA_001_2010..MIX");
    EXPECT_EQ(t.rows, (Rows{{Value::Real(1.5), Text("中文"), Int(3)}}));
}

// The number 4 goes into a text column and the text ' 15' into an integer column. typeof, read
// from the file itself, shows the stored types: "text" and "integer" joined make "textinteger".
TEST_F(LocalServerTest, InsertConvertsValuesToTheColumnTypes) {
    query("INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT 4, 'T1', ' 15', 0");
    EXPECT_EQ(RawDb(file("ZXSYSTEM"))
                  .column("SELECT typeof(cAcc_ID)||typeof(iFatherId) FROM ZA_IDENTITY WHERE "
                          "cVouchType='T1'"),
              std::vector<std::string>{"textinteger"});
}

// A statement that must fail and the error number it must give. With a null message the test
// checks the number and leaves the wording open.
struct ErrorCase {
    const char* statement;
    int error;
    const char* message;  // exact description, or null
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.statement; }

class ErrorTest : public LocalServerTest, public ::testing::WithParamInterface<ErrorCase> {
protected:
    // Runs anew for each case, after the fixture's base part is built, because file() belongs to
    // that part. In both tables the first row converts without trouble and the second does not, so
    // the error arises while rows are being read. 'X' has length 1, which makes the length passed
    // to right() 1 - 2 = -1.
    ErrorTest() {
        RawDb(file("ZXDATA_001_2010"))
            .exec(
                "CREATE TABLE BADIDS (cCancelNo TEXT); INSERT INTO BADIDS VALUES ('XJ0000012'), ('XJ000A012');"
                "CREATE TABLE SHORTIDS (cCancelNo TEXT); INSERT INTO SHORTIDS VALUES ('XJ0000012'), ('X');");
    }
};

// The table is compared after the error, so a statement that failed halfway through its work would
// show up as a difference from kBefore.
TEST_P(ErrorTest, IsRefusedAndChangesNothing) {
    const ErrorCase& c = GetParam();
    const auto e = errorOf(c.statement);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->nativeCode(), c.error) << e->description();
    if (c.message) {
        EXPECT_EQ(e->description(), c.message);
    }
    EXPECT_EQ(identityRows(), kBefore);
    // Counts the schema entries of ZXSYSTEM, so a table that was dropped or added would be noticed
    // even with the identity rows intact.
    EXPECT_EQ(RawDb(file("ZXSYSTEM")).column("SELECT count(*) FROM sqlite_schema"), std::vector<std::string>{"3"});
}

// 'XJ000A012' without its first two characters is '000A012', the text the conversion error quotes.
// ZA_IDENTITY has four columns, so three or five values give 213. Under DISTINCT, sorting by iYear
// gives 207, as there is no such column, while iChildId exists but is not selected and gives 145.
// The UPDATE joined to a DELETE must not run even its first half: it would set iFatherId to 0 in
// each row.
const ErrorCase kErrors[] = {
    {"Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2011..RDRECORD", 911,
     "Database 'ZXDATA_001_2011' does not exist. Make sure that the name is entered correctly."},
    {"Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..RDRECORDX", 208,
     "Invalid object name 'ZXDATA_001_2010..RDRECORDX'."},
    {"Select * from ZA_IDENTITY", 208, "Invalid object name 'ZA_IDENTITY'."},
    {"Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from []..RDRECORD", 1038, nullptr},
    {"Select iFatherId from ZXSYSTEM..\"\"", 1038, nullptr},
    {"Select MAX(CAST(RIGHT(isnull(IDX,0),7) AS INT)) from ZXDATA_001_2010..RDRECORD", 207,
     "Invalid column name 'IDX'."},
    {"Select MAX(CAST(RIGHT(isnull(,0),7) AS INT)) from ZXDATA_001_2010..RDRECORDS", 102, "Incorrect syntax near ','."},
    {"Select MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) from ZXDATA_001_2010..BADIDS", 245,
     "Conversion failed when converting the varchar value '000A012' to data type int."},
    {"Select MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) from ZXDATA_001_2010..SHORTIDS",
     536, "Invalid length parameter passed to the right function."},
    {"UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) FROM "
     "ZXDATA_001_2010..RDRECORD),0) ,iChildId = IsNull((SELECT MAX(CAST(RIGHT(isnull(AUTOID,0),7) AS INT)) FROM "
     "ZXDATA_001_2010..RDRECORDS_X),0) WHERE  cAcc_ID = '001' and cVouchType='RD'",
     208, "Invalid object name 'ZXDATA_001_2010..RDRECORDS_X'."},
    {"INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','XJ', IsNull((SELECT "
     "MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) FROM ZXDATA_001_2010..BADIDS),0) ,0 ",
     245, nullptr},
    {"INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','XJ', 0", 213,
     "Column name or number of supplied values does not match table definition."},
    {"INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','XJ', 0, 0, 0", 213, nullptr},
    {"INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','XJ', 'abc', 0", 245, nullptr},
    {"UPDATE ZXSYSTEM..ZA_IDENTITY SET iNothing = 0", 207, "Invalid column name 'iNothing'."},
    {"UPDATE ZXSYSTEM..ZA_IDENTITY SET iFatherId = MAX(iChildId)", 157, nullptr},
    {"SELECT cAcc_ID FROM ZXSYSTEM..ZA_IDENTITY WHERE MAX(iChildId) = 1", 147, nullptr},
    {"SELECT DISTINCT cAcc_ID FROM ZXSYSTEM..ZA_IDENTITY ORDER BY iYear", 207, nullptr},
    {"SELECT DISTINCT cAcc_ID FROM ZXSYSTEM..ZA_IDENTITY ORDER BY iChildId", 145, nullptr},
    // Beyond the subset: refused before anything runs.
    {"DELETE FROM ZXSYSTEM..ZA_IDENTITY", 102, "Not supported by the local server: DELETE statements."},
    {"DROP TABLE ZXSYSTEM..ZA_IDENTITY", 102, nullptr},
    {"UPDATE ZXSYSTEM..ZA_IDENTITY SET iFatherId = 0; DELETE FROM ZXSYSTEM..ZA_IDENTITY", 102,
     "Not supported by the local server: more than one statement in one call."},
    {"UPDATE ZXSYSTEM..ZA_IDENTITY SET iFatherId = 0 WHERE cAcc_ID = '001' OR 1 = 1", 102, nullptr},
    {"UPDATE ZXSYSTEM..ZA_IDENTITY SET iFatherId = 0 WHERE cAcc_ID = '001' ' OR ''='", 102, nullptr},
    {"SELECT * FROM ZXSYSTEM..ZA_IDENTITY WHERE cAcc_ID LIKE '0%'", 102, nullptr},
    {"SELECT * FROM ZXSYSTEM..ZA_IDENTITY WHERE iFatherId > 3", 102, nullptr},
    {"SELECT iFatherId * 2 FROM ZXSYSTEM..ZA_IDENTITY", 102, nullptr},
    {"SELECT SUBSTRING(cAcc_ID,1,2) FROM ZXSYSTEM..ZA_IDENTITY", 102, nullptr},
    {"SELECT sqlite_version()", 102, nullptr},
    {"SELECT CAST(iFatherId AS VARCHAR(10)) FROM ZXSYSTEM..ZA_IDENTITY", 102, nullptr},
    {"SELECT * FROM ZXSYSTEM.dbo.ZA_IDENTITY", 102, nullptr},
    {"SELECT TOP 1 * FROM ZXSYSTEM..ZA_IDENTITY", 102, nullptr},
    {"SELECT cAcc_ID FROM ZXSYSTEM..ZA_IDENTITY GROUP BY cAcc_ID", 102, nullptr},
    {"SELECT 1 UNION SELECT 2", 102, nullptr},
    {"INSERT INTO ZXSYSTEM..ZA_IDENTITY VALUES ('1','2',3,4)", 102, nullptr},
    {"INSERT INTO ZXSYSTEM..ZA_IDENTITY (cAcc_ID) SELECT '1'", 102, nullptr},
    {"UPDATE ZXSYSTEM..ZA_IDENTITY SET iFatherId = (SELECT ID FROM ZXDATA_001_2010..RDRECORD)", 102, nullptr},
    {"ATTACH DATABASE 'x.db' AS x", 102, nullptr},
    {"PRAGMA writable_schema = 1", 102, nullptr},
    {"SELECT 1.5", 102, nullptr},
    {"SELECT @@VERSION", 102, nullptr},
    {"", 102, nullptr},
    {"SELECT 'abc", 105, nullptr},
};
// No name generator is given, because a statement is not a valid test name. The cases are numbered
// by position, and PrintTo supplies the statement in the output.
INSTANTIATE_TEST_SUITE_P(Statements, ErrorTest, ::testing::ValuesIn(kErrors));

}  // namespace
}  // namespace quillan::db::local::testing
