#pragma once

#include <string>
#include <vector>

namespace quillan {

// One document type the tool can check and repair.
struct VouchTypeInfo {
    std::string key;
    std::string listText;
    std::string vouchType;
    std::string mainTable;
    std::string detailTable;
    std::string mainIdColumn;
    std::string detailIdColumn;
    std::string checkCaption;
    std::string checkProgress;
    std::string repairProgress;
    std::string repairOkLine;
    std::string repairFailLine;
};

// The 24 entries, Key1 to Key24 in that order.
const std::vector<VouchTypeInfo>& VouchTypeCatalogue();

// The entry whose key equals `key` exactly (case-sensitive, no trimming), or nullptr.
const VouchTypeInfo* FindVouchType(const std::string& key);

}  // namespace quillan
