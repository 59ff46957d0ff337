#pragma once

#include <string>

#include "platform/db/local/tsql_ast.h"

namespace quillan::db::local {

// Parses one statement of the subset the local server understands: SELECT,
// UPDATE ... SET and INSERT INTO ... SELECT. Throws DbError for anything else.
Statement ParseStatement(const std::string& sql);

}  // namespace quillan::db::local
