#pragma once

#include <memory>
#include <string>

#include "platform/db/provider.h"

namespace quillan::db::odbc {

// Opens an ODBC session with a ready ODBC connection string (SQLDriverConnect).
std::unique_ptr<Session> OpenOdbcSession(const std::string& odbcConnectionString, int loginTimeoutSeconds);

// Opens a SQL Server session through FreeTDS (Linux) or the system's SQL
// Server driver (Windows) for the OLE DB properties of the connection string.
std::unique_ptr<Session> OpenSqlServerSession(const ConnectionProperties& props, int loginTimeoutSeconds);

// Escapes one value for an ODBC connection string: in braces, '}' doubled.
std::string EscapeOdbcValue(const std::string& value);

}  // namespace quillan::db::odbc
