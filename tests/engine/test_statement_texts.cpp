/*
 * Pins the exact SQL that the comparison and the repair send, for each combination of type, detail
 * table and existing identity row. Each case passes its arguments to CompareIdentity or
 * FixIdentity and compares the recorded statements as whole strings, so wording, spacing, number
 * and order all count. The repair test also reads the identity row back, which shows that the text
 * runs as well as matches. Recorded statements and messages are shared by all cases of a test and
 * have to be cleared between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mod_function.h"
#include "engine/mod_function1.h"
#include "tests/engine/engine_test_fixture.h"

namespace quillan {
namespace {

// The fields stand in the parameter order of CompareIdentity and FixIdentity. Both detail fields
// are empty for a type without a detail table.
struct Args {
    std::string vouchType, mainTable, detailTable, mainIdColumn, detailIdColumn;
};

const Args kPo{"POMain", "PO_Pomain", "PO_Podetails", "POID", "ID"};
// The ids in this column are text with a two-character prefix, which the SQL cuts off before it
// takes the last seven digits. For XJ100000012 that leaves 100000012, then 0000012, and the CAST
// gives 12.
const Args kXj{"XJ", "Ap_CloseBill", "", "cCancelNo", ""};

class StatementTextTest : public testsupport::EngineTest {};

TEST_F(StatementTextTest, ComparisonSendsTheTextsOfEachForm) {
    struct Case {
        const char* name;
        Args args;
        std::vector<std::string> expected;
    };
    // The prefix is cut for XJ in either letter case and also when a detail table is given, while
    // the literal in the where clause keeps the case it was passed. Without a detail table the
    // third statement is left out.
    const std::vector<Case> cases = {
        {"with a detail table",
         kPo,
         {"Select iFatherID,iChildID from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='POMain'",
          "Select MAX(CAST(RIGHT(isnull(POID,0),7) AS INT)) from ZXDATA_001_2024..PO_Pomain",
          "Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2024..PO_Podetails"}},
        {"XJ without a detail table",
         kXj,
         {"Select iFatherID,iChildID from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='XJ'",
          "Select MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) from "
          "ZXDATA_001_2024..Ap_CloseBill"}},
        {"XJ in lower case with a detail table",
         {"xj", "Ap_CloseBill", "Ap_CloseBills", "cCancelNo", "ID"},
         {"Select iFatherID,iChildID from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='xj'",
          "Select MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) from "
          "ZXDATA_001_2024..Ap_CloseBill",
          "Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2024..Ap_CloseBills"}},
        {"another type without a detail table",
         {"ZZ", "PO_Pomain", "", "POID", ""},
         {"Select iFatherID,iChildID from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='ZZ'",
          "Select MAX(CAST(RIGHT(isnull(POID,0),7) AS INT)) from ZXDATA_001_2024..PO_Pomain"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the exact comparison below would also see the statements of the cases
        // before.
        statements.clear();
        hooks.clear();
        const Args& a = c.args;
        // The tables are empty and no identity row exists, so both sides are 0 and no difference
        // is reported.
        EXPECT_FALSE(CompareIdentity(a.vouchType, a.mainTable, a.detailTable, a.mainIdColumn, a.detailIdColumn));
        EXPECT_EQ(statements, c.expected);
        EXPECT_TRUE(hooks.messages.empty());
    }
}

TEST_F(StatementTextTest, RepairSendsTheLookupAndTheTextOfEachFamilyAndForm) {
    struct Case {
        const char* name;
        Args args;
        // Decides the statement: FixIdentity looks for the row first, then sends an UPDATE if
        // there is one and an INSERT if not.
        bool rowThere;
        std::string expected;
    };
    // The doubled and trailing blanks belong to the expected texts, and neighbouring literals join
    // without a separator. A type without a detail table gets a constant 0 as its child counter.
    // XJ with a detail table uses the plain id expression here, without cutting a prefix, unlike
    // in the comparison.
    const std::vector<Case> cases = {
        {"insert with a detail table", kPo, false,
         "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','POMain', IsNull((SELECT MAX(CAST(RIGHT(isnull(POID,0),7) AS "
         "INT)) FROM ZXDATA_001_2024..PO_Pomain),0),  IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) FROM "
         "ZXDATA_001_2024..PO_Podetails),0)"},
        {"update with a detail table", kPo, true,
         "UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT MAX(CAST(RIGHT(isnull(POID,0),7) AS INT)) "
         "FROM "
         "ZXDATA_001_2024..PO_Pomain),0) ,iChildId = IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) FROM "
         "ZXDATA_001_2024..PO_Podetails),0) WHERE  cAcc_ID = '001' and cVouchType='POMain'"},
        {"insert XJ", kXj, false,
         "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','XJ', IsNull((SELECT "
         "MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) FROM "
         "ZXDATA_001_2024..Ap_CloseBill),0) "
         ",0 "},
        {"update XJ", kXj, true,
         "UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT "
         "MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) FROM "
         "ZXDATA_001_2024..Ap_CloseBill),0) "
         ",iChildId = 0 WHERE  cAcc_ID = '001' and cVouchType='XJ'"},
        {"insert XJ in mixed case keeps its case",
         {"xJ", "Ap_CloseBill", "", "cCancelNo", ""},
         false,
         "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','xJ', IsNull((SELECT "
         "MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) FROM "
         "ZXDATA_001_2024..Ap_CloseBill),0) "
         ",0 "},
        {"insert without a detail table",
         {"ZZ", "PO_Pomain", "", "POID", ""},
         false,
         "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','ZZ', IsNull((SELECT MAX(CAST(RIGHT(isnull(POID,0),7) AS "
         "INT)) "
         "FROM ZXDATA_001_2024..PO_Pomain),0) ,0 "},
        {"update without a detail table",
         {"ZZ", "PO_Pomain", "", "POID", ""},
         true,
         "UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT MAX(CAST(RIGHT(isnull(POID,0),7) AS INT)) "
         "FROM "
         "ZXDATA_001_2024..PO_Pomain),0) ,iChildId = 0 WHERE  cAcc_ID = '001' and cVouchType='ZZ'"},
        {"XJ with a detail table takes the detail form",
         {"XJ", "Ap_CloseBill", "Ap_CloseBills", "iID", "ID"},
         true,
         "UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT MAX(CAST(RIGHT(isnull(iID,0),7) AS INT)) FROM "
         "ZXDATA_001_2024..Ap_CloseBill),0) ,iChildId = IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) FROM "
         "ZXDATA_001_2024..Ap_CloseBills),0) WHERE  cAcc_ID = '001' and cVouchType='XJ'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Args& a = c.args;
        // Several cases share a type, so a row left by one would turn the INSERT expected by the
        // next into an UPDATE.
        erp::ClearTable(server.path(), "ZXSYSTEM", "ZA_IDENTITY");
        // The counters start at 1 because the tables are empty and the repair must set 0; a row
        // that already held 0 would not show whether the UPDATE had any effect.
        if (c.rowThere) Identity(a.vouchType, 1, 1);
        // Cleared after the row is prepared, so that the list holds just what FixIdentity sends.
        statements.clear();
        hooks.clear();
        EXPECT_TRUE(FixIdentity(a.vouchType, a.mainTable, a.detailTable, a.mainIdColumn, a.detailIdColumn));
        // The repair only needs to know whether the row exists and selects *, while the comparison
        // names the two counter columns.
        const std::string lookup =
            "Select * from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='" + a.vouchType + "'";
        // Comparing the whole list fixes the order too, with the lookup ahead of the write, and
        // rules out any further statement.
        EXPECT_EQ(statements, (std::vector<std::string>{lookup, c.expected}));
        EXPECT_TRUE(hooks.messages.empty());
        // The statement ran: one row of the pair, counters 0 over the empty tables.
        EXPECT_EQ(IdentityRows(a.vouchType), (std::vector<erp::IdentityRow>{{"001", a.vouchType, 0, 0}}));
    }
}

}  // namespace
}  // namespace quillan
