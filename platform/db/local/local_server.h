#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/db/provider.h"

namespace quillan::db::local {

// A local server is a directory holding one SQLite file per database,
// "<name>.db"; names compare case-insensitively. master.db keeps the logins.

// How much work a stored password hash costs to check. Fixtures use Fast so
// that tests stay quick; real servers use Interactive.
enum class HashStrength { Fast, Interactive };

// Opens a login on the server in `directory` with `initialCatalog` as the
// current database. Throws DbError with SQL Server's wording on failure.
std::unique_ptr<Session> OpenLocalSession(const std::string& directory, const std::string& user,
                                          const std::string& password, const std::string& initialCatalog);

// Creates the directory and master.db when missing, and adds or replaces a login.
void CreateLogin(const std::string& directory, const std::string& login, const std::string& password,
                 HashStrength strength = HashStrength::Interactive);

// The file of database `name` in `directory`, matched case-insensitively, if it exists.
std::optional<std::string> FindDatabaseFile(const std::string& directory, const std::string& name);

// The file for a new database `name` (the existing one when it is there).
std::string DatabaseFilePath(const std::string& directory, const std::string& name);

}  // namespace quillan::db::local
