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

// Opens a session from parsed connection properties, choosing the provider by
// Data Source: a value containing '/' is a local server directory, anything
// else a SQL Server name reached over ODBC.
std::unique_ptr<Session> OpenSession(const ConnectionProperties& props, int loginTimeoutSeconds);

}  // namespace quillan::db
