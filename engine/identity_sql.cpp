/*
 * Builds the SQL texts that read, compare and repair the stored id pairs; nothing is executed
 * here. The comparison uses the plain maximum queries, while the repair embeds the same
 * expressions as subqueries in an UPDATE or INSERT. Both reduce an id to its last seven
 * characters, so a change to one set must be made in the other, or a repaired type would still be
 * reported as different.
 */
#include "engine/identity_sql.h"

#include "engine/sql_text.h"

namespace quillan::identity_sql {
namespace {

// The two dots leave out the schema, so the server uses the login's default one.
std::string Table(const std::string& dataDb, const std::string& table) {
    return SqlDatabaseName(dataDb) + ".." + table;
}

std::string Where(const std::string& accId, const std::string& vouchType) {
    return " WHERE  cAcc_ID = '" + SqlLiteralText(accId) + "' and cVouchType='" + SqlLiteralText(vouchType) + "'";
}

// A NULL id counts as 0, and the outer IsNull turns the NULL of an empty table into 0. An id of
// 1000012345 is cut to 0012345 and gives 12345.
std::string PlainSubquery(const std::string& dataDb, const std::string& table, const std::string& column) {
    return "IsNull((SELECT MAX(CAST(RIGHT(isnull(" + column + ",0),7) AS INT)) FROM " + Table(dataDb, table) + "),0)";
}

// Drops the first two characters before taking the last seven, so XJ0000042 gives 42. Casting the
// uncut text of a shorter id such as XJ00042 would fail on its letters.
std::string XjSubquery(const std::string& dataDb, const std::string& table, const std::string& column) {
    return "IsNull((SELECT MAX(CAST(RIGHT(isnull(right(" + column + ",len(" + column + ")-2),0),7) AS INT)) FROM " +
           Table(dataDb, table) + "),0)";
}

// Only the Xj form needs its letters removed; the other two forms share the plain subquery.
std::string FatherSubquery(RepairForm form, const RepairArgs& a) {
    return form == RepairForm::Xj ? XjSubquery(a.dataDb, a.mainTable, a.mainIdColumn)
                                  : PlainSubquery(a.dataDb, a.mainTable, a.mainIdColumn);
}

}  // namespace

// The column order matters because CompareIdentity reads the two fields by position.
std::string IdentityRead(const std::string& accId, const std::string& vouchType) {
    return "Select iFatherID,iChildID from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '" + SqlLiteralText(accId) +
           "' and cVouchType='" + SqlLiteralText(vouchType) + "'";
}

// Has no outer IsNull, so an empty table yields NULL, which ReadMaximum turns into 0.
std::string MainMaximum(const std::string& dataDb, const std::string& mainTable, const std::string& mainIdColumn) {
    return "Select MAX(CAST(RIGHT(isnull(" + mainIdColumn + ",0),7) AS INT)) from " + Table(dataDb, mainTable);
}

std::string MainMaximumXj(const std::string& dataDb, const std::string& mainTable, const std::string& mainIdColumn) {
    return "Select MAX(CAST(RIGHT(isnull(right(" + mainIdColumn + ",len(" + mainIdColumn + ")-2),0),7) AS INT)) from " +
           Table(dataDb, mainTable);
}

std::string DetailMaximum(const std::string& dataDb, const std::string& detailTable,
                          const std::string& detailIdColumn) {
    return MainMaximum(dataDb, detailTable, detailIdColumn);
}

std::string Lookup(const std::string& accId, const std::string& vouchType) {
    return "Select * from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '" + SqlLiteralText(accId) + "' and cVouchType='" +
           SqlLiteralText(vouchType) + "'";
}

// Changes ASCII letters only, so the result does not depend on the locale: xj, Xj and XJ all
// match.
bool IsXjType(const std::string& vouchType) {
    std::string upper = vouchType;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper == "XJ";
}

RepairForm ChooseRepairForm(const std::string& vouchType, const std::string& detailTable) {
    if (!detailTable.empty()) return RepairForm::WithDetail;
    if (IsXjType(vouchType)) return RepairForm::Xj;
    return RepairForm::WithoutDetail;
}

// Without a detail table the child number is set to 0, whatever was stored before.
std::string Update(RepairForm form, const RepairArgs& a) {
    std::string sql = "UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = " + FatherSubquery(form, a);
    if (form == RepairForm::WithDetail)
        sql += " ,iChildId = " + PlainSubquery(a.dataDb, a.detailTable, a.detailIdColumn);
    else
        sql += " ,iChildId = 0";
    return sql + Where(a.accId, a.vouchType);
}

// There is no column list, so the values go in by position: account, type, father number, child
// number. The table's columns must keep that order.
std::string Insert(RepairForm form, const RepairArgs& a) {
    std::string sql = "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '" + SqlLiteralText(a.accId) + "','" +
                      SqlLiteralText(a.vouchType) + "', " + FatherSubquery(form, a);
    if (form == RepairForm::WithDetail)
        sql += ",  " + PlainSubquery(a.dataDb, a.detailTable, a.detailIdColumn);
    else
        sql += " ,0 ";
    return sql;
}

}  // namespace quillan::identity_sql
