#pragma once

#include <cstddef>
#include <string>

#include "platform/db/connection_string.h"

namespace quillan::db::odbc {

// Where a SQL Server name points: `server` is the host, with "\instance" when
// one is named; `port` is empty when the name gives none.
struct ServerAddress {
    std::string server;
    std::string port;
    bool operator==(const ServerAddress&) const = default;
};

// Splits a SQL Server name ("host", "host\instance", "host,port", with an
// optional "tcp:" in front). FreeTDS does not know "(local)", so "(local)", "."
// and an empty host stand for localhost. Throws DbError on a port that is not
// a number from 1 to 65535.
ServerAddress ParseDataSource(const std::string& dataSource);

// The ODBC driver that reaches SQL Server here: on Linux "FreeTDS" when the
// driver manager has it registered, else the path of the FreeTDS library; on
// Windows "SQL Server".
std::string SqlServerDriver();

// One value for the FreeTDS driver, read alike by it and by the driver
// manager: in braces as EscapeOdbcValue writes it when it holds no '}', else
// bare. Throws DbError, naming `what` and the reason, for a value that no form
// carries whole to FreeTDS: one holding NUL, one holding both '}' and ';', and
// one that begins with '{' and holds '}'.
std::string EscapeFreeTdsValue(const std::string& value, const std::string& what);

// SQL Server's limit for a login name, a password and a database name, in
// UTF-16 units as the login record carries them.
inline constexpr size_t kSqlServerMaxNameLength = 128;

// Throws DbError, naming `what`, for a value over kSqlServerMaxNameLength.
void CheckSqlServerNameLength(const std::string& value, const std::string& what);

// The ODBC connection string for the OLE DB properties (Data Source, User ID,
// Password, Initial Catalog); every value written by EscapeFreeTdsValue (on
// Windows by EscapeOdbcValue), so that no typed text adds or changes a keyword.
// A login name, password or database name over SQL Server's limit is refused
// before anything is sent.
std::string BuildSqlServerConnectionString(const ConnectionProperties& props, const std::string& driver);

}  // namespace quillan::db::odbc
