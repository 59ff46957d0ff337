/*
 * Checks that account ids, type names and database names with special characters reach the server
 * in escaped form, and that the check and the repair still touch the right identity rows. The
 * first test calls the two text helpers directly. The others fill a fixture server, open the run
 * on it, record the statements sent through the connection, and then compare both the texts and
 * the rows left in ZA_IDENTITY. The run is shared state, so it is reset before each open and after
 * each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mod_function.h"
#include "engine/mod_function1.h"
#include "engine/sql_text.h"
#include "tests/engine/engine_test_fixture.h"

namespace quillan {
namespace {

using erp::IdentityRow;
using Rows = std::vector<IdentityRow>;

TEST(SqlText, QuotesOnlyWhatIsNotPlain) {
    // Only single quotes change: each one is doubled, so two quotes become four. The function does
    // not add the enclosing quotes, which is why "001" and the empty text come back as they are.
    const std::vector<std::pair<std::string, std::string>> literals = {
        {"001", "001"}, {"0'1", "0''1"}, {"''", "''''"}, {"", ""}, {"a' or '1'='1", "a'' or ''1''=''1"}};
    for (const auto& [in, out] : literals) EXPECT_EQ(SqlLiteralText(in), out) << in;

    // Any name that is not plain goes into brackets, where only a closing bracket is doubled; a
    // single quote inside them stays single. The empty name becomes [] and does not vanish from
    // the statement.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"ZXDATA_001_2024", "ZXDATA_001_2024"},
        {"ZXDATA_001 2024", "[ZXDATA_001 2024]"},
        {"ZXDATA_0]1_2024", "[ZXDATA_0]]1_2024]"},
        {"ZXDATA_0'1_2024", "[ZXDATA_0'1_2024]"},
        {"a..b", "[a..b]"},
        {"", "[]"},
        {"数据", "[数据]"},
    };
    for (const auto& [in, out] : names) EXPECT_EQ(SqlDatabaseName(in), out) << in;
}

// An account id with a quote and data databases whose names need brackets: the
// server gets the safe text and the check and the repair work on the right rows.
class SafeFormTest : public ::testing::Test {
protected:
    void TearDown() override { testsupport::ResetRun(); }

    // Call this after the rows are inserted. The observer goes on the connection once it is open,
    // so statements starts with the first text the test itself causes.
    void Start(const testsupport::FixtureServer& s) {
        testsupport::ResetRun();
        testsupport::OpenRunOn(s);
        UseServerConnection().SetStatementObserver([this](std::string_view sql) { statements.emplace_back(sql); });
    }

    testsupport::RecordingHooks hooks;
    std::vector<std::string> statements;
};

TEST_F(SafeFormTest, QuoteInTheAccountId) {
    testsupport::FixtureServer s("0'1");
    ASSERT_EQ(s.dataDb, "ZXDATA_0'1_2024");
    // The table holds id 5 while the identity row says 2, so the check has two different numbers
    // to report. The row of account 002 already says 5 and must come through unchanged.
    erp::InsertIds(s.path(), s.dataDb, "PO_Pomain", "POID", {db::Value::Integer(5)});
    erp::InsertIdentityRow(s.path(), {"0'1", "POMain", 2, 0});
    erp::InsertIdentityRow(s.path(), {"002", "POMain", 5, 0});
    Start(s);

    CheckVouchType("Key4");
    // One lookup of the identity row, then one maximum each for the main and the detail table.
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0],
              "Select iFatherID,iChildID from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '0''1' and cVouchType='POMain'");
    EXPECT_EQ(statements[1], "Select MAX(CAST(RIGHT(isnull(POID,0),7) AS INT)) from [ZXDATA_0'1_2024]..PO_Pomain");
    EXPECT_EQ(quillan::Run().IdentFatherId, 2);
    EXPECT_EQ(quillan::Run().RealMaxFatherId, 5);

    statements.clear();
    RepairVouchType("Key4");
    RepairVouchType("Key18");
    // Each repair sends a lookup and then a write, so index 3 is the write for Key18. It is an
    // INSERT because this account has no XJ row yet.
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[3],
              "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '0''1','XJ', IsNull((SELECT "
              "MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) FROM "
              "[ZXDATA_0'1_2024]..Ap_CloseBill),0) ,0 ");
    EXPECT_TRUE(hooks.messages.empty()) << hooks.messages[0].text;
    EXPECT_EQ(erp::ReadIdentityRows(s.path(), "0'1", "POMain"), (Rows{{"0'1", "POMain", 5, 0}}));
    // Ap_CloseBill is empty, so its MAX is NULL and IsNull turns it into 0.
    EXPECT_EQ(erp::ReadIdentityRows(s.path(), "0'1", "XJ"), (Rows{{"0'1", "XJ", 0, 0}}));
    EXPECT_EQ(erp::ReadIdentityRows(s.path(), "002", "POMain"), (Rows{{"002", "POMain", 5, 0}}));
}

TEST_F(SafeFormTest, AccountIdCannotWidenTheRowsItAddresses) {
    testsupport::FixtureServer s;
    erp::InsertIdentityRow(s.path(), {"001", "POMain", 9, 9});
    Start(s);
    // Pasted in without doubling, this would give cAcc_ID = 'x' or cAcc_ID<>'' and
    // cVouchType='POMain'. Since "and" binds tighter than "or", that condition matches the row of
    // account 001.
    quillan::Run().AccId = "x' or cAcc_ID<>'";
    EXPECT_FALSE(CompareIdentity("POMain", "PO_Pomain", "PO_Podetails", "POID", "ID"));
    EXPECT_EQ(quillan::Run().IdentFatherId, 0);  // no row of account 001 was read
    EXPECT_TRUE(FixIdentity("POMain", "PO_Pomain", "PO_Podetails", "POID", "ID"));
    // The lookup finds no row for the odd id, so the repair adds one under exactly that id and
    // leaves the 9 and 9 of account 001 alone.
    EXPECT_EQ(erp::ReadIdentityRows(s.path(), "001", "POMain"), (Rows{{"001", "POMain", 9, 9}}));
    EXPECT_EQ(erp::ReadIdentityRows(s.path(), "x' or cAcc_ID<>'", "POMain"),
              (Rows{{"x' or cAcc_ID<>'", "POMain", 0, 0}}));
    EXPECT_TRUE(hooks.messages.empty()) << hooks.messages[0].text;
}

TEST_F(SafeFormTest, QuoteInTheTypeStaysInsideItsLiteral) {
    testsupport::FixtureServer s;
    erp::InsertIdentityRow(s.path(), {"001", "P'O", 4, 0});
    erp::InsertIds(s.path(), s.dataDb, "PO_Pomain", "POID", {db::Value::Integer(4)});
    Start(s);
    EXPECT_FALSE(CompareIdentity("P'O", "PO_Pomain", "", "POID", ""));
    EXPECT_EQ(statements[0],
              "Select iFatherID,iChildID from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='P''O'");
    EXPECT_EQ(quillan::Run().IdentFatherId, 4);
    EXPECT_TRUE(FixIdentity("P'O", "PO_Pomain", "", "POID", ""));
    EXPECT_EQ(erp::ReadIdentityRows(s.path(), "001", "P'O"), (Rows{{"001", "P'O", 4, 0}}));
    EXPECT_TRUE(hooks.messages.empty()) << hooks.messages[0].text;
}

TEST_F(SafeFormTest, DataDatabaseNamesThatNeedBrackets) {
    struct Case {
        std::string name, written;
    };
    for (const Case& c :
         {Case{"ZXDATA_001 2024", "[ZXDATA_001 2024]"}, Case{"ZXDATA_0]1_2024", "[ZXDATA_0]]1_2024]"}}) {
        SCOPED_TRACE(c.name);
        testsupport::FixtureServer s;
        erp::CreateDataDatabaseNamed(s.path(), c.name);
        erp::InsertIds(s.path(), c.name, "RDRECORD", "ID", {db::Value::Integer(8)});
        erp::InsertIds(s.path(), c.name, "RDRECORDS", "AUTOID", {db::Value::Integer(9)});
        // Start would open the fixture's own data database, so the steps are written out here with
        // the name of the case. Each pass opens a new connection, which needs the observer set
        // again.
        testsupport::ResetRun();
        testsupport::OpenRunOn(s.path(), s.password, s.accId, c.name);
        statements.clear();
        UseServerConnection().SetStatementObserver([this](std::string_view sql) { statements.emplace_back(sql); });
        hooks.clear();

        CheckVouchType("Key1");
        ASSERT_EQ(statements.size(), 3u);
        EXPECT_EQ(statements[1], "Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from " + c.written + "..RDRECORD");
        EXPECT_EQ(quillan::Run().RealMaxFatherId, 8);
        EXPECT_EQ(quillan::Run().RealMaxChildId, 9);

        RepairVouchType("Key1");
        // The last statement is the write; the detail table's subquery must carry the bracketed
        // name as well.
        EXPECT_NE(statements.back().find("FROM " + c.written + "..RDRECORDS"), std::string::npos);
        EXPECT_TRUE(hooks.messages.empty()) << hooks.messages[0].text;
        EXPECT_EQ(erp::ReadIdentityRows(s.path(), "001", "RD"), (Rows{{"001", "RD", 8, 9}}));
    }
}

}  // namespace
}  // namespace quillan
