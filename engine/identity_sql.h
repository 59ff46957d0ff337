#pragma once

// The statement texts of the identity comparison and repair. Account, type and
// data database name are written in their safe forms (see sql_text.h); table
// and column names come from the catalogue alone and are written as they are.

#include <string>

namespace quillan::identity_sql {

std::string IdentityRead(const std::string& accId, const std::string& vouchType);
std::string MainMaximum(const std::string& dataDb, const std::string& mainTable, const std::string& mainIdColumn);
std::string MainMaximumXj(const std::string& dataDb, const std::string& mainTable, const std::string& mainIdColumn);
std::string DetailMaximum(const std::string& dataDb, const std::string& detailTable, const std::string& detailIdColumn);

std::string Lookup(const std::string& accId, const std::string& vouchType);

enum class RepairForm { WithDetail, Xj, WithoutDetail };
// Detail table first, then the XJ type in any letter case, else the form without a detail table.
RepairForm ChooseRepairForm(const std::string& vouchType, const std::string& detailTable);
// True when the type is "XJ" in any letter case.
bool IsXjType(const std::string& vouchType);

struct RepairArgs {
    std::string accId;
    std::string dataDb;
    std::string vouchType;
    std::string mainTable;
    std::string detailTable;
    std::string mainIdColumn;
    std::string detailIdColumn;
};
std::string Update(RepairForm form, const RepairArgs& a);
std::string Insert(RepairForm form, const RepairArgs& a);

}  // namespace quillan::identity_sql
