#pragma once

#include <string>
#include <vector>

#include "platform/db/local/catalog.h"
#include "platform/db/local/tsql_ast.h"

namespace quillan::db::local {

// A statement of the subset, rewritten for SQLite against the session's
// attached databases.
struct Translation {
    std::string sql;
    std::vector<std::string> textParameters;  // bound to ?1, ?2, ... in order
    std::vector<std::string> columns;         // result column names, as SQL Server reports them
    bool hasResultSet = false;
};

// Resolves every name (attaching the databases it needs) and checks it as
// SQL Server would: 911, 208, 207, 213 and the like are thrown here, before
// anything runs.
Translation Translate(const Statement& statement, Catalog& catalog, const std::string& currentDatabase);

}  // namespace quillan::db::local
