#pragma once

#include <string>

namespace quillan {

// The inside of a T-SQL text literal: every single quote doubled.
std::string SqlLiteralText(const std::string& value);

// A database name for "db..table": as it stands when it is a plain name of
// ASCII letters, digits and underscores, otherwise in brackets with ']' doubled.
std::string SqlDatabaseName(const std::string& name);

}  // namespace quillan
