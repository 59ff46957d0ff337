#pragma once

#include <string>
#include <vector>

#include "platform/db/db_error.h"

struct sqlite3;

namespace quillan::db::local {

struct AttachedDatabase;

// A DbError for a failed SQLite call on one database file; `label`
// names it ("database 'X'"). Locked, damaged, unusable and full files get a
// text of their own; anything else SQLite's.
DbError SqliteError(sqlite3* db, int rc, const std::string& label);

// A DbError for a statement that failed with `rc` (`detail`: SQLite's text)
// after it had attached `used`, writing `written` (null for a query). It
// names the one database at fault: the one another process locks, the one
// written when the write was refused or the disk is full, the damaged one.
// Where the code does not tell which, it looks at the files themselves, so
// call it after the failed statement has been finalized.
DbError StatementFileError(int rc, const std::string& detail, const std::vector<AttachedDatabase>& used,
                           const AttachedDatabase* written);

}  // namespace quillan::db::local
