#pragma once

#include <cstddef>
#include <string>

#include "platform/db/odbc/odbc_api.h"
#include "platform/db/provider.h"
#include "platform/db/value.h"

namespace quillan::db::odbc {

// UTF-16 units asked for by one SQLGetData call (terminator included); longer
// values are read in several calls.
constexpr std::size_t kGetDataChunkUnits = 1024;

// Reads the first result of an executed statement (column names and every
// row), then passes over the remaining results so that an error in a later
// statement of a batch is not lost. Throws DbError.
ResultTable FetchAllResults(SQLHSTMT stmt);

// The value of a column of SQL type `sqlType` (with `scale` decimal digits) as
// the driver wrote it in text: integer types give Integer, floating and
// decimal types Real (decimal without scale Integer), all else Text. A text
// that does not read as the column's number stays Text.
Value ValueFromText(SQLSMALLINT sqlType, SQLSMALLINT scale, std::string text);

}  // namespace quillan::db::odbc
