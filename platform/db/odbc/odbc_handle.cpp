/*
 * Allocates an ODBC handle under its parent and turns a failure into a DbError, taking the reason
 * from the parent because the new handle does not exist to hold any.
 */
#include "platform/db/odbc/odbc_handle.h"

#include "platform/db/db_error.h"
#include "platform/db/odbc/odbc_diagnostics.h"

namespace quillan::db::odbc {
namespace {

// Statements hang under a connection and connections under an environment; the type is needed to
// read the parent's diagnostics.
SQLSMALLINT parentType(SQLSMALLINT type) { return type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV; }

}  // namespace

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    const SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
    if (SQL_SUCCEEDED(rc)) return;
    handle_ = SQLHANDLE{};
    if (parent == SQL_NULL_HANDLE) throw DbError("The ODBC driver manager could not allocate an environment handle.");
    ThrowDiagnostics(parentType(type), parent, rc, "SQLAllocHandle");
}

}  // namespace quillan::db::odbc
