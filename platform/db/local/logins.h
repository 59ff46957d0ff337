#pragma once

#include <string>

namespace quillan::db::local {

// Checks a login against master.db of the server in `directory`. Throws
// DbError 17 when the directory is no server and 18456 when the login or the
// password is wrong.
void VerifyLogin(const std::string& directory, const std::string& login, const std::string& password);

}  // namespace quillan::db::local
