/*
 * Builds the DbErrors that the parser, code generator and login check can share, pairing SQL
 * Server's message wording with its error number. The helpers return the error and leave the throw
 * to the caller.
 */
#pragma once

#include <string>

#include "platform/db/db_error.h"

namespace quillan::db::local {

// SQL Server's error numbers for the failures the local server reproduces.
enum SqlErrorNumber {
    kErrSyntax = 102,
    kErrFunctionArgs = 174,
    kErrUnknownFunction = 195,
    kErrInvalidColumn = 207,
    kErrInvalidObject = 208,
    kErrValueCount = 213,
    kErrConvertFailed = 245,
    kErrConvertOverflow = 248,
    kErrSubqueryRows = 512,
    kErrEmptyName = 1038,
    kErrNegativeLength = 536,
    kErrArithOverflow = 8115,
    kErrNotInGroup = 8120,
    kErrNoDatabase = 911,
    kErrServerNotFound = 17,
    kErrLockTimeout = 1222,
    kErrLoginFailed = 18456,
};

// The caller supplies the offending piece of text, which appears between the quotes as given.
inline DbError SyntaxError(const std::string& near) {
    return DbError("Incorrect syntax near '" + near + "'.", kErrSyntax);
}

// Shares number 102 with real syntax errors, so only the message tells the two apart.
inline DbError UnsupportedError(const std::string& what) {
    return DbError("Not supported by the local server: " + what + ".", kErrSyntax);
}

inline DbError NoDatabaseError(const std::string& name) {
    return DbError("Database '" + name + "' does not exist. Make sure that the name is entered correctly.",
                   kErrNoDatabase);
}

inline DbError EmptyNameError() {
    return DbError(
        "An object or column name is missing or empty. For SELECT INTO statements, verify each column has a name. "
        "For other statements, look for empty alias names. Aliases defined as \"\" or [] are not allowed. Change "
        "the alias to a valid name.",
        kErrEmptyName);
}

// The code generator passes the name as the statement wrote it, not the resolved one.
inline DbError InvalidObjectError(const std::string& name) {
    return DbError("Invalid object name '" + name + "'.", kErrInvalidObject);
}

inline DbError InvalidColumnError(const std::string& name) {
    return DbError("Invalid column name '" + name + "'.", kErrInvalidColumn);
}

// Used for an unknown login as well as a wrong password, so the wording must not say which.
inline DbError LoginFailedError(const std::string& login) {
    return DbError("Login failed for user '" + login + "'.", kErrLoginFailed);
}

}  // namespace quillan::db::local
