#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/mod_function.h"
#include "tests/engine/engine_test_fixture.h"

namespace quillan {
namespace {

using db::Value;

class CompareIdentityTest : public testsupport::EngineTest {
public:
    struct Args {
        std::string vouchType, mainTable, detailTable, mainIdColumn, detailIdColumn;
    };
    struct Case {
        const char* name;
        Args args;
        std::function<void()> setup;
        bool answer;
        Numbers numbers;
        // Shows how far the call got: the identity row is read first, then the main table, then
        // the detail table if one is named. A full run sends 3, or 2 without a detail table, and
        // an error stops the count at the failing query.
        size_t statements;
        std::string error;  // expected box text (substring); empty: no box
    };

protected:
    void Verify(const Case& c) {
        SCOPED_TRACE(c.name);
        erp::ClearTable(server.path(), "ZXSYSTEM", "ZA_IDENTITY");
        for (const auto& t : erp::CatalogueTables()) erp::ClearTable(server.path(), server.dataDb, t.name);
        c.setup();
        statements.clear();
        hooks.clear();
        // The check run's starting values; a type without a detail table must leave the 0.
        quillan::Run().IdentFatherId = quillan::Run().RealMaxFatherId = 0;
        quillan::Run().IdentChildId = quillan::Run().RealMaxChildId = 0;
        const Args& a = c.args;
        bool failed = !c.error.empty();  // the call must overwrite it either way
        EXPECT_EQ(CompareIdentity(a.vouchType, a.mainTable, a.detailTable, a.mainIdColumn, a.detailIdColumn, &failed),
                  c.answer);
        // An error tells itself apart from equal counters.
        EXPECT_EQ(failed, !c.error.empty());
        EXPECT_EQ(Current(), c.numbers);
        EXPECT_EQ(statements.size(), c.statements);
        if (c.error.empty()) {
            EXPECT_TRUE(hooks.messages.empty()) << hooks.messages[0].text;
        } else {
            ASSERT_EQ(hooks.messages.size(), 1u);
            EXPECT_NE(hooks.messages[0].text.find(c.error), std::string::npos) << hooks.messages[0].text;
            EXPECT_EQ(hooks.messages[0].icon, MsgIcon::Critical);
            EXPECT_EQ(hooks.messages[0].buttons, MsgButtons::Ok);
            EXPECT_EQ(hooks.messages[0].title, "Quillan");
        }
    }
};

const CompareIdentityTest::Args kPo{"POMain", "PO_Pomain", "PO_Podetails", "POID", "ID"};
// The empty detail table is what drops the third query and the child comparison.
const CompareIdentityTest::Args kXj{"XJ", "Ap_CloseBill", "", "cCancelNo", ""};

TEST_F(CompareIdentityTest, ComparesTheCountersWithTheLargestIds) {
    auto po = [this](std::vector<std::int64_t> main, std::vector<std::int64_t> detail) {
        Ids("PO_Pomain", "POID", main);
        Ids("PO_Podetails", "ID", detail);
    };
    const std::vector<Case> cases = {
        {"no identity row, ids above 0",
         kPo,
         [&] {
             // A missing identity row counts as 0 and 0, so any id above 0 is a difference.
             po({3, 5}, {9});
         },
         true,
         {0, 5, 0, 9},
         3,
         ""},
        {"no identity row, empty tables", kPo, [] {}, false, {0, 0, 0, 0}, 3, ""},
        {"counters equal",
         kPo,
         [&] {
             po({5, 1}, {7, 2});
             Identity("POMain", 5, 7);
         },
         false,
         {5, 5, 7, 7},
         3,
         ""},
        {"counters above",
         kPo,
         [&] {
             // A counter that is too high is reported too, not just one that lags behind: 6
             // against 5.
             po({5}, {7});
             Identity("POMain", 6, 7);
         },
         true,
         {6, 5, 7, 7},
         3,
         ""},
        {"child counter below",
         kPo,
         [&] {
             po({5}, {7});
             Identity("POMain", 5, 6);
         },
         true,
         {5, 5, 6, 7},
         3,
         ""},
        {"first of several identity rows counts (equal)",
         kPo,
         [&] {
             // Only the first row is compared; the second, 1 and 1, would give a difference.
             po({5}, {7});
             Identity("POMain", 5, 7);
             Identity("POMain", 1, 1);
         },
         false,
         {5, 5, 7, 7},
         3,
         ""},
        {"first of several identity rows counts (differs)",
         kPo,
         [&] {
             po({5}, {7});
             Identity("POMain", 1, 1);
             Identity("POMain", 5, 7);
         },
         true,
         {1, 5, 1, 7},
         3,
         ""},
        {"another account's row plays no part",
         kPo,
         [&] {
             // These numbers would match, but the run's account is 001, so the counters stay 0.
             po({5}, {7});
             erp::InsertIdentityRow(server.path(), {"002", "POMain", 5, 7});
         },
         true,
         {0, 5, 0, 7},
         3,
         ""},
        {"only the last seven characters count",
         kPo,
         [&] {
             // The cut comes before the maximum: 12345678901 becomes 5678901, which is less than
             // 6000000, so the shorter id wins. On the detail side 1230000123 becomes 0000123,
             // that is 123.
             po({12345678901, 6000000}, {1230000123});
             Identity("POMain", 6000000, 123);
         },
         false,
         {6000000, 6000000, 123, 123},
         3,
         ""},
        {"NULL ids count as 0",
         kPo,
         [&] {
             // A column holding nothing but NULL gives 0, and a NULL beside a 4 does not hide the
             // 4.
             Values("PO_Pomain", "POID", {Value::Null(), Value::Null()});
             Values("PO_Podetails", "ID", {Value::Null(), Value::Integer(4)});
         },
         true,
         {0, 0, 0, 4},
         3,
         ""},
        {"negative counters",
         kPo,
         [&] {
             po({2}, {3});
             Identity("POMain", -1, -5);
         },
         true,
         {-1, 2, -5, 3},
         3,
         ""},
        {"largest 32-bit counter",
         kPo,
         [&] {
             // Both ends of the signed 32-bit range must still be read without an overflow; the
             // error cases below go one past the upper end.
             po({1}, {1});
             Identity("POMain", 2147483647, -2147483648LL);
         },
         true,
         {2147483647, 1, -2147483648, 1},
         3,
         ""},
    };
    for (const auto& c : cases) Verify(c);
}

TEST_F(CompareIdentityTest, XjTakesItsOwnFormAndNoDetailQuery) {
    auto bills = [this](std::vector<std::string> numbers) {
        std::vector<Value> v;
        for (auto& n : numbers) v.push_back(Value::Text(n));
        Values("Ap_CloseBill", "cCancelNo", v);
    };
    const std::vector<Case> cases = {
        {"header pair equal, child counter ignored",
         kXj,
         [&] {
             // The maximum is 12, from XJ0000012. The child counter 99 is stored in the run
             // context but not compared with the 0 beside it.
             bills({"XJ0000012", "XJ0000009"});
             Identity("XJ", 12, 99);
         },
         false,
         {12, 12, 99, 0},
         2,
         ""},
        {"header pair differs",
         kXj,
         [&] {
             bills({"XJ0000012"});
             Identity("XJ", 11, 0);
         },
         true,
         {11, 12, 0, 0},
         2,
         ""},
        {"lower case type",
         {"xj", "Ap_CloseBill", "", "cCancelNo", ""},
         [&] {
             // The type selects the XJ form whatever its case, and the row is stored under the
             // same lower-case spelling.
             bills({"XJ0000012"});
             erp::InsertIdentityRow(server.path(), {"001", "xj", 12, 5});
         },
         false,
         {12, 12, 5, 0},
         2,
         ""},
        {"prefix removed before the last seven",
         kXj,
         [&] {
             // The first two characters go whatever they are, not just "XJ": AB12345678 becomes
             // 12345678, and its last seven are 2345678.
             bills({"AB12345678"});
             Identity("XJ", 2345678, 0);
         },
         false,
         {2345678, 2345678, 0, 0},
         2,
         ""},
        {"mixed case with a detail table: XJ main, plain detail",
         {"Xj", "Ap_CloseBill", "Ap_CloseBills", "cCancelNo", "ID"},
         [&] {
             // Naming a detail table brings the third query back even for XJ, and its ids are read
             // without removing a prefix.
             bills({"XJ0000012"});
             Ids("Ap_CloseBills", "ID", {40});
         },
         true,
         {0, 12, 0, 40},
         3,
         ""},
        {"another type without a detail table: plain form",
         {"ZZ", "PO_Pomain", "", "POID", ""},
         [&] {
             // The child counter 77 is ignored here as well, so skipping that side depends on the
             // empty detail table and not on the type XJ.
             Ids("PO_Pomain", "POID", {8});
             erp::InsertIdentityRow(server.path(), {"001", "ZZ", 8, 77});
         },
         false,
         {8, 8, 77, 0},
         2,
         ""},
        {"id shorter than two characters under the XJ form",
         kXj,
         [&] {
             // One character is too short for removing two, so the query itself fails. The father
             // counter 1 was read before that and stays.
             bills({"X"});
             Identity("XJ", 1, 0);
         },
         false,
         {1, 0, 0, 0},
         2,
         "right"},
    };
    for (const auto& c : cases) Verify(c);
}

TEST_F(CompareIdentityTest, ErrorsShowOneBoxAndAnswerNo) {
    // Numbers read before the failure stay in the run context and later ones keep their 0. In the
    // first case the main maximum 3 is already stored when the detail query fails. The overflow
    // cases use 4294967297, which would wrap to 1, and 2147483648, one above the largest 32-bit
    // value.
    const std::vector<Case> cases = {
        {"detail table with an empty detail column",
         {"POMain", "PO_Pomain", "PO_Podetails", "POID", ""},
         [&] { Ids("PO_Pomain", "POID", {3}); },
         false,
         {0, 3, 0, 0},
         3,
         "Incorrect syntax near ','."},
        {"NULL father counter",
         kPo,
         [&] {
             // Father is converted first, so its NULL ends the call before any maximum is queried.
             erp::InsertIdentityRow(server.path(), {"001", "POMain", std::nullopt, 5});
         },
         false,
         {0, 0, 0, 0},
         1,
         "Invalid use of Null"},
        {"NULL child counter keeps the father read before",
         kPo,
         [&] {
             erp::InsertIdentityRow(server.path(), {"001", "POMain", 5, std::nullopt});
         },
         false,
         {5, 0, 0, 0},
         1,
         "Invalid use of Null"},
        {"counter beyond 32 bits is an overflow, not a wrapped number",
         kPo,
         [&] { Identity("POMain", 4294967297LL, 0); },
         false,
         {0, 0, 0, 0},
         1,
         "Overflow"},
        {"counter just above the range",
         kPo,
         [&] { Identity("POMain", 1, 2147483648LL); },
         false,
         {1, 0, 0, 0},
         1,
         "Overflow"},
        {"id whose last seven characters are no number",
         kPo,
         [&] { Values("PO_Pomain", "POID", {Value::Text("AB-12x")}); },
         false,
         {0, 0, 0, 0},
         2,
         "Conversion failed"},
        {"missing detail table",
         {"POMain", "PO_Pomain", "PO_Gone", "POID", "ID"},
         [] {},
         false,
         {0, 0, 0, 0},
         3,
         "Invalid object name"},
        {"missing column",
         {"POMain", "PO_Pomain", "", "NoSuchColumn", ""},
         [] {},
         false,
         {0, 0, 0, 0},
         2,
         "Invalid column name"},
    };
    for (const auto& c : cases) {
        // With an empty text Verify would expect no box at all, which is the opposite of what this
        // test is for.
        ASSERT_FALSE(c.error.empty()) << c.name;  // every case here shows its box
        Verify(c);
    }
}

TEST_F(CompareIdentityTest, ClosedConnectionFailsWithABox) {
    DisconnectServer();
    bool failed = false;
    EXPECT_FALSE(CompareIdentity("POMain", "PO_Pomain", "PO_Podetails", "POID", "ID", &failed));
    EXPECT_TRUE(failed);
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(hooks.messages[0].icon, MsgIcon::Critical);
    // The description alone, as the user reads it: no tag of the operation behind it.
    EXPECT_EQ(hooks.messages[0].text, "Operation is not allowed when the object is closed.");
}

}  // namespace
}  // namespace quillan
