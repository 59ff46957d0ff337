#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "frontend/mod_version_codes.h"

namespace quillan {

using edition::kUninstallKey;

// Sets Run().EditionLabel to the edition the tool serves.
void InitEdition();

// True when `edition` is registered as installed ("通用" needs no check).
bool IsEditionInstalled(const QString& edition);

// One text value of a key under HKEY_LOCAL_MACHINE, or "" when it cannot be
// read; a value whose data hold no NUL in the first 128 bytes shows "6:" and
// the reason first.
QString ReadRegString(const QString& subKey, const QString& valueName);

// The last three characters of "000" followed by the decimal text of n.
QString Pad3(std::int32_t n);

// One row of the edition table: a label and the product codes to look up, in reading order.
struct EditionRow {
    QString label;
    std::vector<QString> productCodes;
};
const std::vector<EditionRow>& EditionTable();

}  // namespace quillan
