#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection_string.h"
#include "platform/db/value.h"

namespace quillan::db {

// All rows of one statement, fetched at once (static client-side cursor).
struct ResultTable {
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;
    bool hasResultSet = false;  // false for statements that return no rows at all
};

// An open login on a server, as a provider gives it. Every failure is a DbError.
class Session {
public:
    virtual ~Session() = default;
    // Runs one statement; timeoutSeconds <= 0 means no limit.
    virtual ResultTable execute(const std::string& sql, int timeoutSeconds) = 0;
    // Switches the current database; refuses a name that names none.
    virtual void setDefaultDatabase(const std::string& name) = 0;
    virtual std::string defaultDatabase() const = 0;
};

// The path rules a Data Source is read by.
enum class PathStyle { Posix, Windows };

// Whether `dataSource` names a local server directory rather than a SQL
// Server: a value containing '/' under both rules (a SQL Server name never
// holds one); under Windows rules also a drive-letter path ("C:\srv") and a
// UNC path ("\\host\share\srv"), never "host\instance".
bool NamesLocalServer(const std::string& dataSource, PathStyle style);

// Opens a session from parsed connection properties, choosing the provider by
// Data Source under the rules of the system it runs on: a local server
// directory, or else a SQL Server name reached over ODBC.
std::unique_ptr<Session> OpenSession(const ConnectionProperties& props, int loginTimeoutSeconds);

}  // namespace quillan::db
