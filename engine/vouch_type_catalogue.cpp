/*
 * Turns a fixed table of document types into VouchTypeInfo entries, complete with the captions and
 * progress texts for checking and repairing them. The raw rows are plain constants; the first
 * request for the catalogue runs Build over them once and keeps the result until the program ends.
 * Lookups scan that same list, so the pointers they return stay valid just as long.
 */
#include "engine/vouch_type_catalogue.h"

namespace quillan {
namespace {

// kRows fills these members by position, so adding or moving one means changing every row with it.
// documentName feeds only the progress texts and is not carried into VouchTypeInfo.
struct Row {
    const char* key;
    const char* listText;
    const char* documentName;
    const char* checkCaption;
    const char* vouchType;
    const char* mainTable;
    const char* detailTable;
    const char* mainIdColumn;
    const char* detailIdColumn;
};

// Row order becomes catalogue order. Only the key tells all rows apart: Key9 and Key19 agree in
// every other field, and Key18 and Key24 share the main table Ap_CloseBill.
constexpr Row kRows[] = {
    {"Key1", "收发记录", "收发记录主子表", "收发记录主子表(Rd)：", "RD", "RDRECORD", "RDRECORDS", "ID", "AUTOID"},
    {"Key2", "销售发票", "销售发票", "销售发票(BILLVOUCH)：", "BILLVOUCH", "SaleBillVouch", "SaleBillVouchs", "SBVID",
     "AUTOID"},
    {"Key3", "发货/退货单", "发货单", "发货单(DISPATCH)：", "DISPATCH", "DispatchList", "DispatchListS", "DLID",
     "IDLSID"},
    {"Key4", "采购订单", "采购订单", "采购订单(POMain)：", "POMain", "PO_Pomain", "PO_Podetails", "POID", "ID"},
    {"Key5", "销售订单", "销售订单", "销售订单(SOMain)：", "SOMain", "SO_SOMain", "SO_SODetails", "ID", "isosid"},
    {"Key6", "采购发票", "采购发票", "采购发票(PURBILL)：", "PURBILL", "PurBillVouch", "PurBillVouchS", "PBVID", "ID"},
    {"Key7", "采购结算单", "采购结算单", "采购结算单(PURSTID)：", "PURSTID", "PurSettleVouch", "PurSettleVouchs",
     "PSVID", "ID"},
    {"Key8", "委托代销结算单", "委托代销结算单", "委托代销结算单(SETTLEVOUCH)：", "SETTLEVOUCH", "SA_SettleVouch",
     "SA_SettleVouchS", "ID", "AUTOID"},
    {"Key9", "代垫费用单", "代垫费用单", "代垫费用单(EXPENSE)：", "EXPENSE", "ExpenseVouch", "ExpenseVouchs", "ID",
     "AUTOID"},
    {"Key10", "盘点单", "盘点单", "盘点单(CH)：", "CH", "CheckVouch", "CheckVouchs", "ID", "AUTOID"},
    {"Key11", "出入库调整单", "出入库调整单", "出入库调整单(JU)：", "JU", "JustInVouch", "JustInVouchs", "ID",
     "AUTOID"},
    {"Key12", "限额领料单", "限额领料单", "限额领料单(MA)：", "MA", "MatchVouch", "MatchVouchS", "ID", "AUTOID"},
    {"Key13", "采购请购单", "采购请购单", "采购请购单(PUAPP)：", "PUAPP", "PU_AppVouch", "PU_AppVouchs", "ID",
     "AUTOID"},
    {"Key14", "采购到货单", "采购到货单", "采购到货单(PUARRIVAL)：", "PUARRIVAL", "PU_ArrivalVouch", "PU_ArrivalVouchS",
     "ID", "AUTOID"},
    {"Key15", "销售报价单", "销售报价单", "销售报价单(QUOMAIN)：", "QUOMAIN", "SA_QuoMain", "SA_QuoDetails", "ID",
     "AUTOID"},
    {"Key16", "销售支出单", "销售支出单", "销售支出单(SALEPAY)：", "SALEPAY", "SalePayVouch", "SalePayVouchS", "ID",
     "AUTOID"},
    {"Key17", "调拨单", "库存调拨单", "库存调拨单(TR)：", "TR", "TransVouch", "TransVouchS", "ID", "AUTOID"},
    {"Key18", "现结线索号", "现结线索号", "现结线索号(XJ)：", "XJ", "Ap_CloseBill", "", "cCancelNo", ""},
    {"Key19", "代垫费用单", "代垫费用单", "代垫费用单(EXPENSE)：", "EXPENSE", "ExpenseVouch", "ExpenseVouchs", "ID",
     "AUTOID"},
    {"Key20", "形态转换单", "形态转换单", "形态转换单(As)：", "As", "AssemVouch", "AssemVouchs", "ID", "AUTOID"},
    {"Key21", "委外订单", "委外订单", "委外订单(OM_MO)：", "OM_MO", "OM_MOMain", "OM_MODetails", "Moid", "MODetailsID"},
    {"Key22", "委外结算单", "委外结算单", "委外结算单(OM_MS)：", "OM_MS", "OM_MatSettleVouch", "OM_MatSettleVouchs",
     "MSID", "MSDetailsID"},
    {"Key23", "委外用料表", "委外用料表", "委外用料表(OM_Materials)：", "OM_Materials", "OM_MOMaterials",
     "OM_MOMaterials", "MOID", "MOMaterialsID"},
    {"Key24", "收付款单", "收付款单", "收付款单(SK)：", "SK", "Ap_CloseBill", "Ap_CloseBills", "iID", "ID"},
};

// Constructed during static initialisation, so the catalogue must not be requested first from
// another file's static initialiser.
const std::string kDots(20, '.');

// For Key3, documentName 发货单 gives checkProgress 正在检测发货单 plus twenty dots, while the list shows
// 发货/退货单.
VouchTypeInfo Build(const Row& r) {
    VouchTypeInfo e;
    e.key = r.key;
    e.listText = r.listText;
    e.vouchType = r.vouchType;
    e.mainTable = r.mainTable;
    e.detailTable = r.detailTable;
    e.mainIdColumn = r.mainIdColumn;
    e.detailIdColumn = r.detailIdColumn;
    e.checkCaption = r.checkCaption;
    e.checkProgress = std::string("正在检测") + r.documentName + kDots;
    e.repairProgress = std::string("正在修复") + r.documentName + kDots;
    // The two result lines read e.checkCaption, which therefore has to be set before them.
    e.repairOkLine = e.checkCaption + "修复成功！";
    e.repairFailLine = e.checkCaption + "修复失败！";
    return e;
}

}  // namespace

const std::vector<VouchTypeInfo>& VouchTypeCatalogue() {
    // A function-local static is built on the first call, once even if several threads arrive
    // together.
    static const std::vector<VouchTypeInfo> catalogue = [] {
        std::vector<VouchTypeInfo> all;
        for (const Row& r : kRows) all.push_back(Build(r));
        return all;
    }();
    return catalogue;
}

const VouchTypeInfo* FindVouchType(const std::string& key) {
    // The loop variable must stay a reference: the address of a copy would dangle after the
    // return.
    for (const VouchTypeInfo& e : VouchTypeCatalogue())
        if (e.key == key) return &e;
    return nullptr;
}

}  // namespace quillan
