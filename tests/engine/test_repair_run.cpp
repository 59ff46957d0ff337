/*
 * Checks the repair run, which writes the largest ids back into ZA_Identity. RepairVouchType takes
 * a catalogue key, shows progress, has the row inserted or updated and appends a success or
 * failure line and a separator to ResultText. FixIdentity is the step that touches the database,
 * and the last two tests call it directly. Each expected row is account, type, father and child.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mod_function.h"
#include "engine/mod_function1.h"
#include "tests/engine/engine_test_fixture.h"

namespace quillan {
namespace {

using erp::IdentityRow;
using Rows = std::vector<IdentityRow>;

const std::string kSep(59, '-');

class RepairRunTest : public testsupport::EngineTest {};

TEST_F(RepairRunTest, InsertsOrUpdatesTheRowsFromTheLargestIds) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::string key, type;
        Rows expected;
    };
    // Setups touch only ZA_Identity. The id tables are filled once below and shared by all cases,
    // so the expected numbers follow from the key alone.
    const std::vector<Case> cases = {
        {"no row: one is inserted", [] {}, "Key4", "POMain", {{"001", "POMain", 125, 370}}},
        {"every row of the pair is updated",
         [&] {
             // The old numbers play no part, whether too low or too high, and duplicate rows are
             // both overwritten, not merged.
             Identity("POMain", 1, 1);
             Identity("POMain", 999, 999);
         },
         "Key4",
         "POMain",
         {{"001", "POMain", 125, 370}, {"001", "POMain", 125, 370}}},
        {"XJ: header from the prefixed numbers, child 0",
         [&] { Identity("XJ", 3, 8); },
         "Key18",
         "XJ",
         {{"001", "XJ", 12, 0}}},
        {"XJ inserted", [] {}, "Key18", "XJ", {{"001", "XJ", 12, 0}}},
        {"one table for both sides", [] {}, "Key23", "OM_Materials", {{"001", "OM_Materials", 31, 32}}},
        {"empty tables give 0", [&] { Identity("SOMain", 4, 4); }, "Key5", "SOMain", {{"001", "SOMain", 0, 0}}},
        {"last seven characters of a long id", [] {}, "Key1", "RD", {{"001", "RD", 123, 5678901}}},
    };
    Ids("PO_Pomain", "POID", {125, 7});
    Ids("PO_Podetails", "ID", {370, 1});
    // The NULL is passed over and XJ0000012 gives 12; with no detail table the child is written as
    // 0, replacing the 8 in the update case.
    Values("Ap_CloseBill", "cCancelNo",
           {db::Value::Text("XJ0000012"), db::Value::Null(), db::Value::Text("XJ0000003")});
    // The two maxima come from different rows: 31 from the first, 32 from the second. Each column
    // is evaluated by itself.
    erp::InsertRows(server.path(), server.dataDb, "OM_MOMaterials", {"MOID", "MOMaterialsID"},
                    {{db::Value::Integer(31), db::Value::Integer(2)}, {db::Value::Integer(4), db::Value::Integer(32)}});
    // Only the last seven characters count: 1230000123 gives 123, and 12345678901 in the detail
    // table gives 5678901.
    Ids("RDRECORD", "ID", {1230000123});
    Ids("RDRECORDS", "AUTOID", {12345678901});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a row written by the previous case would turn an insert case into an
        // update.
        erp::ClearTable(server.path(), "ZXSYSTEM", "ZA_IDENTITY");
        erp::InsertIdentityRow(server.path(), {"002", c.type, 1, 1});  // another account stays as it is
        c.setup();
        quillan::Run().ResultText.clear();
        hooks.clear();
        RepairVouchType(c.key);
        EXPECT_EQ(IdentityRows(c.type), c.expected);
        EXPECT_EQ(erp::ReadIdentityRows(server.path(), "002", c.type), (Rows{{"002", c.type, 1, 1}}));
        EXPECT_EQ(quillan::Run().ResultText, FindVouchType(c.key)->repairOkLine + "\r\n" + kSep + "\r\n");
        EXPECT_TRUE(hooks.messages.empty());
    }
}

TEST_F(RepairRunTest, ProgressAndEventsComeBeforeTheLookupAndTheStatement) {
    RepairVouchType("Key1");
    ASSERT_EQ(hooks.calls.size(), 4u);
    EXPECT_EQ(hooks.calls[0], "progress:正在修复收发记录主子表....................");
    EXPECT_EQ(hooks.calls[1], "events");
    EXPECT_EQ(hooks.calls[2].rfind("sql:Select * from", 0), 0u);
    // The lookup found no row for this type, so the second statement is an INSERT.
    EXPECT_EQ(hooks.calls[3].rfind("sql:INSERT INTO", 0), 0u);
}

TEST_F(RepairRunTest, AFailedRepairIsReportedAndTheNextOneStillRuns) {
    // Key2 needs this table for its maximum, so its statement fails and no BILLVOUCH row may be
    // left behind.
    erp::DropTable(server.path(), server.dataDb, "SaleBillVouchs");
    Ids("RDRECORD", "ID", {5});
    quillan::Run().ResultText = "kept\r\n";
    quillan::Run().IdentFatherId = 7;  // the comparison numbers belong to the check run
    RepairVouchType("Key2");
    RepairVouchType("Key1");
    EXPECT_EQ(quillan::Run().ResultText,
              "kept\r\n"
              "销售发票(BILLVOUCH)：修复失败！\r\n" +
                  kSep +
                  "\r\n"
                  "收发记录主子表(Rd)：修复成功！\r\n" +
                  kSep + "\r\n");
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_NE(hooks.messages[0].text.find("Invalid object name"), std::string::npos) << hooks.messages[0].text;
    EXPECT_EQ(hooks.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(hooks.messages[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(hooks.messages[0].title, "Quillan");
    EXPECT_TRUE(IdentityRows("BILLVOUCH").empty());
    // RDRECORDS is empty, so the child is 0.
    EXPECT_EQ(IdentityRows("RD"), (Rows{{"001", "RD", 5, 0}}));
    EXPECT_EQ(quillan::Run().IdentFatherId, 7);
}

TEST_F(RepairRunTest, KeysWithoutEntryAddOnlyTheSeparator) {
    quillan::Run().ResultText = "x";
    // Unlike the check run, which leaves ResultText alone for such keys, the repair run still
    // appends its separator, once per call.
    for (const char* key : {"Key25", "key1", "", "Key1 "}) RepairVouchType(key);
    EXPECT_EQ(quillan::Run().ResultText, "x" + kSep + "\r\n" + kSep + "\r\n" + kSep + "\r\n" + kSep + "\r\n");
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_TRUE(statements.empty());
}

TEST_F(RepairRunTest, Key9AndKey19SendTheSameStatements) {
    RepairVouchType("Key9");
    const auto first = statements;
    const auto progress = hooks.progressText;
    statements.clear();
    // The first repair inserted a row. Left in place, it would make Key19 send an UPDATE and the
    // statements would differ.
    erp::ClearTable(server.path(), "ZXSYSTEM", "ZA_IDENTITY");
    RepairVouchType("Key19");
    EXPECT_EQ(statements, first);
    EXPECT_EQ(hooks.progressText, progress);
    const std::string ok = "代垫费用单(EXPENSE)：修复成功！\r\n" + kSep + "\r\n";
    EXPECT_EQ(quillan::Run().ResultText, ok + ok);
}

TEST_F(RepairRunTest, FixIdentityFailuresAnswerNo) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::string vouchType, mainTable, detailTable, mainIdColumn, detailIdColumn;
        size_t statements;
        std::string error;  // part of the box text
    };
    // The order matters, because nothing is undone between cases: the text id stays in PO_Pomain,
    // and the closed connection is not opened again, so that case has to be last.
    const std::vector<Case> cases = {
        {"detail table with an empty detail column", [] {}, "POMain", "PO_Pomain", "PO_Podetails", "POID", "", 2,
         "Incorrect syntax near ','."},
        {"id that is no number", [&] { Values("PO_Pomain", "POID", {db::Value::Text("12a")}); }, "POMain", "PO_Pomain",
         "PO_Podetails", "POID", "ID", 2, "Conversion failed"},
        {"closed connection: no statement at all", [] { UseServerConnection().Close(); }, "POMain", "PO_Pomain",
         "PO_Podetails", "POID", "ID", 0, "Operation is not allowed when the object is closed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        hooks.clear();
        statements.clear();
        EXPECT_FALSE(FixIdentity(c.vouchType, c.mainTable, c.detailTable, c.mainIdColumn, c.detailIdColumn));
        // 2 is the lookup plus the write that fails, since the maxima are worked out inside the
        // writing statement; 0 means the lookup never reached the server.
        EXPECT_EQ(statements.size(), c.statements);
        ASSERT_EQ(hooks.messages.size(), 1u);
        EXPECT_NE(hooks.messages[0].text.find(c.error), std::string::npos) << hooks.messages[0].text;
        EXPECT_EQ(hooks.messages[0].icon, MsgIcon::Critical);
        // This reads through the server's path and not the run's connection, so it also works
        // after the close.
        EXPECT_TRUE(IdentityRows("POMain").empty());
    }
}

TEST_F(RepairRunTest, AnUpdateThatChangesNoRowStillSucceeds) {
    // Both id tables are empty, so 0 and 0 are written over 0 and 0. Success must not depend on a
    // value having changed.
    Identity("POMain", 0, 0);
    EXPECT_TRUE(FixIdentity("POMain", "PO_Pomain", "PO_Podetails", "POID", "ID"));
    EXPECT_EQ(IdentityRows("POMain"), (Rows{{"001", "POMain", 0, 0}}));
}

}  // namespace
}  // namespace quillan
