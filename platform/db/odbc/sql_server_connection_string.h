#pragma once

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
// bare. Throws DbError, naming `what`, for a value that holds both '}' and ';'
// (or begins with '{'), which no form carries whole to FreeTDS.
std::string EscapeFreeTdsValue(const std::string& value, const std::string& what);

// The ODBC connection string for the OLE DB properties (Data Source, User ID,
// Password, Initial Catalog); every value written by EscapeFreeTdsValue (on
// Windows by EscapeOdbcValue), so that no typed text adds or changes a keyword.
std::string BuildSqlServerConnectionString(const ConnectionProperties& props, const std::string& driver);

}  // namespace quillan::db::odbc
