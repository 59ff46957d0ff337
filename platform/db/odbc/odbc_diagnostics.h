#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/odbc/odbc_api.h"

namespace quillan::db::odbc {

struct DiagnosticRecord {
    std::string sqlState;
    int nativeError = 0;
    std::string message;  // UTF-8, as the driver wrote it
};

// Every diagnostic record that `handle` holds after the last call on it.
std::vector<DiagnosticRecord> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// Drops the leading "[vendor][driver][server]" components that name who passed
// the message on, so that the user reads the server's own words.
std::string StripComponentPrefixes(std::string_view message);

// Throws DbError: the messages of all records (prefixes stripped, repeats left
// out) one per line, with the first record's native error. `operation` names
// the failing call when the driver left no record.
[[noreturn]] void ThrowDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, const char* operation);

// Throws through ThrowDiagnostics unless `rc` is SQL_SUCCESS or SQL_SUCCESS_WITH_INFO.
inline void Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* operation) {
    if (!SQL_SUCCEEDED(rc)) ThrowDiagnostics(handleType, handle, rc, operation);
}

}  // namespace quillan::db::odbc
