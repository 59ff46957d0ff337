/*
 * Checks the fixed table of voucher types: its keys and order, selected entries, and the rules
 * that tie the display texts to each other. Tests reach entries by walking VouchTypeCatalogue or
 * by key through FindVouchType, which returns a pointer into that same table or null. The single
 * entries are compared with literal values, while the loop over the whole table rebuilds each text
 * from the name in the check caption.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "engine/vouch_type_catalogue.h"

namespace quillan {
namespace {

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. A Chinese
// character of three bytes therefore counts once.
size_t Characters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
// The length test must come first: for a shorter s the unsigned subtraction would wrap round and
// compare would throw.
bool EndsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

TEST(VouchTypeCatalogue, HoldsTwentyFourKeysInOrder) {
    const auto& all = VouchTypeCatalogue();
    ASSERT_EQ(all.size(), 24u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].key, "Key" + std::to_string(i + 1));
        // Compares addresses, not contents, so the lookup has to return the catalogue's own entry
        // and not a copy.
        EXPECT_EQ(FindVouchType(all[i].key), &all[i]);
    }
}

TEST(VouchTypeCatalogue, EntriesAsTabled) {
    const VouchTypeInfo* po = FindVouchType("Key4");
    // Stops the test on a missing key before the pointer is used.
    ASSERT_TRUE(po);
    EXPECT_EQ(po->listText, "采购订单");
    EXPECT_EQ(po->vouchType, "POMain");
    EXPECT_EQ(po->mainTable, "PO_Pomain");
    EXPECT_EQ(po->detailTable, "PO_Podetails");
    EXPECT_EQ(po->mainIdColumn, "POID");
    EXPECT_EQ(po->detailIdColumn, "ID");
    // The brackets are ASCII but the colon is the full-width one, so an edit that swaps either
    // breaks the match.
    EXPECT_EQ(po->checkCaption, "采购订单(POMain)：");
    EXPECT_EQ(po->checkProgress, "正在检测采购订单....................");

    const VouchTypeInfo* rd = FindVouchType("Key1");
    ASSERT_TRUE(rd);
    EXPECT_EQ(rd->listText, "收发记录");
    EXPECT_EQ(rd->repairProgress, "正在修复收发记录主子表" + std::string(20, '.'));
    EXPECT_EQ(rd->repairOkLine, "收发记录主子表(Rd)：修复成功！");

    const VouchTypeInfo* bill = FindVouchType("Key2");
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->repairFailLine, "销售发票(BILLVOUCH)：修复失败！");

    const VouchTypeInfo* xj = FindVouchType("Key18");
    ASSERT_TRUE(xj);
    EXPECT_EQ(xj->vouchType, "XJ");
    EXPECT_EQ(xj->mainTable, "Ap_CloseBill");
    EXPECT_EQ(xj->mainIdColumn, "cCancelNo");
    EXPECT_EQ(xj->detailTable, "");
    EXPECT_EQ(xj->detailIdColumn, "");

    // Shares its main table with Key18 but counts by a different column and has a detail table.
    const VouchTypeInfo* sk = FindVouchType("Key24");
    ASSERT_TRUE(sk);
    EXPECT_EQ(sk->mainTable, "Ap_CloseBill");
    EXPECT_EQ(sk->mainIdColumn, "iID");
    EXPECT_EQ(sk->detailTable, "Ap_CloseBills");

    // One table serves as both main and detail here, and only the id columns differ.
    const VouchTypeInfo* mat = FindVouchType("Key23");
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat->mainTable, "OM_MOMaterials");
    EXPECT_EQ(mat->detailTable, "OM_MOMaterials");
    EXPECT_EQ(mat->mainIdColumn, "MOID");
    EXPECT_EQ(mat->detailIdColumn, "MOMaterialsID");
}

TEST(VouchTypeCatalogue, DerivedTextsFollowTheDocumentName) {
    // List text and document name differ for these three; progress uses the name.
    EXPECT_EQ(FindVouchType("Key3")->listText, "发货/退货单");
    EXPECT_EQ(FindVouchType("Key3")->checkProgress, "正在检测发货单" + std::string(20, '.'));
    EXPECT_EQ(FindVouchType("Key17")->listText, "调拨单");
    EXPECT_EQ(FindVouchType("Key17")->checkProgress, "正在检测库存调拨单" + std::string(20, '.'));
    // Four characters of lead text, three of name and twenty dots make 27. The 31 on the next line
    // means a name of seven characters.
    EXPECT_EQ(Characters(FindVouchType("Key3")->checkProgress), 27u);
    EXPECT_EQ(Characters(FindVouchType("Key8")->checkProgress), 31u);
    EXPECT_EQ(Characters(FindVouchType("Key10")->checkProgress), 27u);

    std::set<std::string> types;
    for (const VouchTypeInfo& e : VouchTypeCatalogue()) {
        SCOPED_TRACE(e.key);
        // The name is what stands before the first ASCII bracket: 采购订单(POMain)： gives 采购订单.
        const std::string name = e.checkCaption.substr(0, e.checkCaption.find('('));
        EXPECT_TRUE(EndsWith(e.checkCaption, ")："));
        EXPECT_EQ(e.checkProgress, "正在检测" + name + std::string(20, '.'));
        EXPECT_EQ(e.repairProgress, "正在修复" + name + std::string(20, '.'));
        EXPECT_TRUE(StartsWith(e.repairOkLine, e.checkCaption));
        EXPECT_TRUE(StartsWith(e.repairFailLine, e.checkCaption));
        EXPECT_TRUE(EndsWith(e.repairOkLine, "修复成功！"));
        EXPECT_TRUE(EndsWith(e.repairFailLine, "修复失败！"));
        // Detail table and detail column are either both set or both empty, and the next line
        // allows the empty pair for Key18 alone.
        EXPECT_EQ(e.detailTable.empty(), e.detailIdColumn.empty());
        EXPECT_EQ(e.detailTable.empty(), e.key == "Key18");
        types.insert(e.vouchType);
    }
    EXPECT_EQ(types.size(), 23u);  // Key9 and Key19 share one type
}

TEST(VouchTypeCatalogue, Key9AndKey19DifferOnlyInKey) {
    // These are copies, so changing the key below leaves the catalogue as it is.
    VouchTypeInfo a = *FindVouchType("Key9");
    VouchTypeInfo b = *FindVouchType("Key19");
    EXPECT_EQ(a.key, "Key9");
    EXPECT_EQ(b.key, "Key19");
    a.key = b.key;
    EXPECT_EQ(a.listText, b.listText);
    EXPECT_EQ(a.vouchType, "EXPENSE");
    // Fields are listed by hand, so a new field of VouchTypeInfo is not compared until it is added
    // to both lists.
    EXPECT_EQ(std::tie(a.listText, a.vouchType, a.mainTable, a.detailTable, a.mainIdColumn, a.detailIdColumn,
                       a.checkCaption, a.checkProgress, a.repairProgress, a.repairOkLine, a.repairFailLine),
              std::tie(b.listText, b.vouchType, b.mainTable, b.detailTable, b.mainIdColumn, b.detailIdColumn,
                       b.checkCaption, b.checkProgress, b.repairProgress, b.repairOkLine, b.repairFailLine));
}

TEST(FindVouchType, MatchesTheWholeKeyExactly) {
    // Covers numbers just outside the range, other letter case, a padded number and stray blanks
    // or a line end, so the lookup may neither trim nor fold its input.
    for (const char* miss : {"Key0", "Key25", "key1", "KEY1", "Key01", " Key1", "Key1 ", "", "Key", "Key1\n"}) {
        SCOPED_TRACE(miss);
        EXPECT_EQ(FindVouchType(miss), nullptr);
    }
}

}  // namespace
}  // namespace quillan
