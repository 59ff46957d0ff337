#pragma once

#include <exception>
#include <memory>
#include <string>

#include "platform/db/connection.h"

namespace quillan {

// Opens `sql` as a new static result set on the server connection.
std::unique_ptr<db::Recordset> OpenResultSet(const std::string& sql);

// The box of an error that an engine operation caught: its description, the error icon
// and OK, titled with the program title.
void ShowEngineError(const std::exception& e);

}  // namespace quillan
