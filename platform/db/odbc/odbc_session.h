#pragma once

#include <memory>
#include <string>

#include "platform/db/provider.h"

namespace quillan::db::odbc {

// Opens an ODBC session with a ready ODBC connection string (SQLDriverConnect);
// the login and connection time-outs are `loginTimeoutSeconds` (<= 0: none).
std::unique_ptr<Session> OpenOdbcSession(const std::string& odbcConnectionString, int loginTimeoutSeconds);

// Opens a SQL Server session through FreeTDS (Linux) or the system's SQL
// Server driver (Windows) for the OLE DB properties of the connection string.
std::unique_ptr<Session> OpenSqlServerSession(const ConnectionProperties& props, int loginTimeoutSeconds);

// Escapes one value for an ODBC connection string: in braces, '}' doubled.
// Throws DbError for a value holding NUL, which would cut the string short.
std::string EscapeOdbcValue(const std::string& value);

}  // namespace quillan::db::odbc
