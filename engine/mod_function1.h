#pragma once

#include <string>

namespace quillan {

// Rewrites (or inserts) one type's identity row from the largest ids the server computes.
bool FixIdentity(const std::string& vouchType, const std::string& mainTable, const std::string& detailTable,
                 const std::string& mainIdColumn, const std::string& detailIdColumn);

}  // namespace quillan
