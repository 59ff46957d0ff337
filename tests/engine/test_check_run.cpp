#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mod_function.h"
#include "tests/engine/engine_test_fixture.h"

namespace quillan {
namespace {

const std::string kSep(59, '-');

// `ident` and `real` are "father,child" pairs, counters first and largest ids second.
std::string Paragraph(const std::string& caption, const std::string& ident, const std::string& real) {
    return caption + "\r\n    ZA_Identity表中对应的最大号为：(" + ident + ")；\r\n    分别不等于对应表中的相应值：(" +
           real + ")\r\n" + kSep + "\r\n";
}

class CheckRunTest : public testsupport::EngineTest {};

TEST_F(CheckRunTest, MismatchParagraphShowsBothPairs) {
    Ids("PO_Pomain", "POID", {125, 7});
    Ids("PO_Podetails", "ID", {370});
    Identity("POMain", 120, 356);
    CheckVouchType("Key4");
    EXPECT_EQ(quillan::Run().ResultText,
              "采购订单(POMain)：\r\n"
              "    ZA_Identity表中对应的最大号为：(120,356)；\r\n"
              "    分别不等于对应表中的相应值：(125,370)\r\n"
              "-----------------------------------------------------------\r\n");
    EXPECT_EQ(Current(), (Numbers{120, 125, 356, 370}));
}

TEST_F(CheckRunTest, ProgressTextAndEventsComeBeforeTheQueries) {
    CheckVouchType("Key4");
    ASSERT_GE(hooks.calls.size(), 3u);
    EXPECT_EQ(hooks.calls[0], "progress:正在检测采购订单....................");
    EXPECT_EQ(hooks.calls[1], "events");
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(hooks.calls[2].rfind("sql:", 0), 0u);
    EXPECT_EQ(hooks.doEventsCount, 1);
    EXPECT_EQ(hooks.progressText, "正在检测采购订单....................");
    EXPECT_EQ(quillan::Run().ResultText, "");  // equal: nothing appended
}

TEST_F(CheckRunTest, KeyWithoutEntryResetsTheNumbersAndTouchesNothingElse) {
    // Keys match exactly: "key1" and " Key1" find nothing although Key1 exists.
    for (const char* key : {"Key0", "Key25", "key1", "", " Key1"}) {
        SCOPED_TRACE(key);
        quillan::Run().ResultText = "before";
        quillan::Run().IdentFatherId = quillan::Run().RealMaxFatherId = quillan::Run().IdentChildId =
            quillan::Run().RealMaxChildId = 9;
        hooks.clear();
        statements.clear();
        CheckVouchType(key);
        EXPECT_EQ(Current(), (Numbers{0, 0, 0, 0}));
        EXPECT_EQ(quillan::Run().ResultText, "before");
        EXPECT_TRUE(hooks.calls.empty());
        EXPECT_TRUE(statements.empty());
    }
}

TEST_F(CheckRunTest, XjParagraphShowsZeroForTheDetailSide) {
    Values("Ap_CloseBill", "cCancelNo", {db::Value::Text("XJ0000060")});
    Identity("XJ", 57, 3);
    // XJ has no detail table, so no query writes this number; without the reset the paragraph
    // would show "60,44".
    quillan::Run().RealMaxChildId = 44;  // the run resets it before the comparison
    CheckVouchType("Key18");
    EXPECT_EQ(quillan::Run().ResultText, Paragraph("现结线索号(XJ)：", "57,3", "60,0"));

    // The child counter stays 3 against 0, yet no paragraph appears, because XJ compares the
    // header pair alone.
    erp::SetIdentity(server.path(), "001", "XJ", 60, 3);
    quillan::Run().ResultText.clear();
    CheckVouchType("Key18");
    EXPECT_EQ(quillan::Run().ResultText, "");
}

TEST_F(CheckRunTest, ParagraphsAccumulateInCallOrder) {
    Ids("RDRECORD", "ID", {5});
    Ids("RDRECORDS", "AUTOID", {9});
    Ids("ExpenseVouch", "ID", {2});
    Identity("EXPENSE", -1, 0);
    quillan::Run().ResultText = "kept\r\n";
    // Key4 has equal zeros and adds no paragraph, but still raises its events: four calls, three
    // paragraphs.
    for (const char* key : {"Key1", "Key9", "Key19", "Key4"}) CheckVouchType(key);
    const std::string expense = Paragraph("代垫费用单(EXPENSE)：", "-1,0", "2,0");
    EXPECT_EQ(quillan::Run().ResultText,
              "kept\r\n" + Paragraph("收发记录主子表(Rd)：", "0,0", "5,9") + expense + expense);
    EXPECT_EQ(hooks.doEventsCount, 4);
}

std::string Failed(const std::string& caption) { return caption + "检测失败！\r\n" + kSep + "\r\n"; }

TEST_F(CheckRunTest, AFailingComparisonIsReportedAndTheRunGoesOn) {
    erp::DropTable(server.path(), server.dataDb, "PO_Podetails");
    Ids("SO_SOMain", "ID", {3});
    CheckVouchType("Key4");
    CheckVouchType("Key5");
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_NE(hooks.messages[0].text.find("Invalid object name"), std::string::npos) << hooks.messages[0].text;
    EXPECT_EQ(quillan::Run().ResultText,
              "采购订单(POMain)：检测失败！\r\n"
              "-----------------------------------------------------------\r\n" +
                  Paragraph("销售订单(SOMain)：", "0,0", "3,0"));
    EXPECT_EQ(hooks.progressText, FindVouchType("Key5")->checkProgress);
}

TEST_F(CheckRunTest, OverflowingCounterIsReportedNotWrapped) {
    Identity("POMain", 4294967301LL, 0);  // would wrap to 5
    Ids("PO_Pomain", "POID", {5});
    CheckVouchType("Key4");
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(hooks.messages[0].text, "Overflow");
    EXPECT_EQ(quillan::Run().ResultText, Failed("采购订单(POMain)："));
    EXPECT_EQ(quillan::Run().IdentFatherId, 0);
}

// Equal, differing and failing entries in one run: every entry that could not be compared
// stands in the report in list order, so the run can never read as all-clear.
TEST_F(CheckRunTest, MixedRunReportsEveryFailureInListOrder) {
    Identity("POMain", 120, 356);  // differs
    Ids("PO_Pomain", "POID", {125});
    Ids("PO_Podetails", "ID", {370});
    erp::DropTable(server.path(), server.dataDb, "TransVouchS");                       // missing table
    erp::InsertIdentityRow(server.path(), {server.accId, "SOMain", std::nullopt, 4});  // NULL counter
    Identity("CH", 1, 2147483648LL);                                                   // out of range
    Identity("PURBILL", 7, 8);                                                         // equal
    Ids("PurBillVouch", "PBVID", {7});
    Ids("PurBillVouchS", "ID", {8});
    for (const char* key : {"Key6", "Key17", "Key4", "Key5", "Key99", "Key10", "Key1"}) CheckVouchType(key);
    EXPECT_EQ(quillan::Run().ResultText, Failed("库存调拨单(TR)：") +
                                             Paragraph("采购订单(POMain)：", "120,356", "125,370") +
                                             Failed("销售订单(SOMain)：") + Failed("盘点单(CH)："));
    ASSERT_EQ(hooks.messages.size(), 3u);
    EXPECT_NE(hooks.messages[0].text.find("Invalid object name"), std::string::npos) << hooks.messages[0].text;
    EXPECT_EQ(hooks.messages[1].text, "Invalid use of Null");
    EXPECT_EQ(hooks.messages[2].text, "Overflow");
}

TEST_F(CheckRunTest, RunWhereEveryEntryFails) {
    DisconnectServer();
    for (const char* key : {"Key18", "Key4", "Key9"}) CheckVouchType(key);
    EXPECT_EQ(quillan::Run().ResultText,
              Failed("现结线索号(XJ)：") + Failed("采购订单(POMain)：") + Failed("代垫费用单(EXPENSE)："));
    ASSERT_EQ(hooks.messages.size(), 3u);
    for (const auto& m : hooks.messages) EXPECT_EQ(m.text, "Operation is not allowed when the object is closed.");
    EXPECT_TRUE(statements.empty());
}

}  // namespace
}  // namespace quillan
