/*
 * Opens ODBC connections and runs statements on them behind the Session interface. OpenOdbcSession
 * builds the handles in the order ODBC demands, environment, ODBC version, connection, time-outs
 * and then login, and hands both to an OdbcSession once the login succeeds. Each execute() works
 * on a statement handle of its own, which is freed after the results have been copied out. Text is
 * UTF-8 outside and UTF-16 towards the driver.
 */
#include "platform/db/odbc/odbc_session.h"

#include <cstdint>
#include <limits>

#include "platform/db/db_error.h"
#include "platform/db/odbc/odbc_api.h"
#include "platform/db/odbc/odbc_diagnostics.h"
#include "platform/db/odbc/odbc_handle.h"
#include "platform/db/odbc/odbc_result.h"
#include "platform/db/odbc/sql_server_connection_string.h"
#include "platform/db/odbc/wide_string.h"

namespace quillan::db::odbc {
namespace {

// ODBC passes integer attributes in the pointer argument itself, so the number is cast rather than
// its address taken. Negative values become 0, which means no time limit.
SQLPOINTER seconds(int value) {
    return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(value > 0 ? value : 0));
}

class OdbcSession final : public Session {
public:
    OdbcSession(OdbcHandle env, OdbcHandle dbc) : env_(std::move(env)), dbc_(std::move(dbc)) {}
    // A connection has to be disconnected before its handle can be freed. This body runs before
    // the members are destroyed, which gives that order.
    ~OdbcSession() override { SQLDisconnect(dbc_.get()); }

    ResultTable execute(const std::string& sql, int timeoutSeconds) override {
        // A local copy, because the ODBC call takes a non-const pointer; it has to live until the
        // call returns.
        std::u16string text = Utf8ToUtf16(sql);
        if (text.size() > static_cast<size_t>(std::numeric_limits<SQLINTEGER>::max()))
            throw DbError("The statement is too long.");
        // Declared after the length check and freed when the function leaves, also by an
        // exception, so no open cursor is left to block the next statement.
        OdbcHandle stmt(SQL_HANDLE_STMT, dbc_.get());
        Check(SQLSetStmtAttrW(stmt.get(), SQL_ATTR_QUERY_TIMEOUT, seconds(timeoutSeconds), SQL_IS_UINTEGER),
              SQL_HANDLE_STMT, stmt.get(), "SQLSetStmtAttr");
        // The length is given in UTF-16 units here, unlike the connection attributes below, which
        // are measured in bytes.
        const SQLRETURN rc = SQLExecDirectW(stmt.get(), WidePtr(text), static_cast<SQLINTEGER>(text.size()));
        // A searched UPDATE or DELETE that meets no row answers SQL_NO_DATA.
        if (rc == SQL_NO_DATA) return ResultTable{};
        Check(rc, SQL_HANDLE_STMT, stmt.get(), "SQLExecDirect");
        return FetchAllResults(stmt.get());
    }

    void setDefaultDatabase(const std::string& name) override {
        std::u16string wide = Utf8ToUtf16(name);
        // String attributes take their length in bytes: a name of 6 units is passed as 12.
        const auto bytes = static_cast<SQLINTEGER>(wide.size() * sizeof(char16_t));
        Check(SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_CURRENT_CATALOG, WidePtr(wide), bytes), SQL_HANDLE_DBC,
              dbc_.get(), "SQLSetConnectAttr");
    }

    std::string defaultDatabase() const override {
        std::u16string buffer(256, u'\0');
        for (;;) {
            SQLINTEGER bytes = 0;
            const auto capacity = static_cast<SQLINTEGER>(buffer.size() * sizeof(char16_t));
            Check(SQLGetConnectAttrW(dbc_.get(), SQL_ATTR_CURRENT_CATALOG, WidePtr(buffer), capacity, &bytes),
                  SQL_HANDLE_DBC, dbc_.get(), "SQLGetConnectAttr");
            // A negative answer carries no usable length, so the terminated text in the buffer is
            // measured instead.
            if (bytes < 0) bytes = static_cast<SQLINTEGER>(std::char_traits<char16_t>::length(buffer.data()) * 2);
            // Equal is not enough, because the terminator needs room too. If the first buffer of
            // 512 bytes meets a name of 600 bytes, it grows to 301 units (602 bytes) and the
            // second call fits.
            if (bytes < capacity) {
                buffer.resize(static_cast<size_t>(bytes) / sizeof(char16_t));
                TrimAtNul(buffer);
                return Utf16ToUtf8(buffer);
            }
            buffer.assign(static_cast<size_t>(bytes) / sizeof(char16_t) + 1, u'\0');
        }
    }

private:
    OdbcHandle env_;  // declared first, so freed after the connection handle
    // Must be freed before env_, as an environment cannot be freed while a connection still exists
    // under it. Members are destroyed in reverse order of declaration, so keep these two in place.
    OdbcHandle dbc_;
};

}  // namespace

std::unique_ptr<Session> OpenOdbcSession(const std::string& odbcConnectionString, int loginTimeoutSeconds) {
    std::u16string text = Utf8ToUtf16(odbcConnectionString);
    // SQLDriverConnect takes its length as a 16-bit number, so more than 32767 units would be cut
    // by the cast below.
    if (text.size() > static_cast<size_t>(std::numeric_limits<SQLSMALLINT>::max()))
        throw DbError("The connection string is too long.");

    OdbcHandle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    // The version must be set before a connection handle is allocated; the driver manager refuses
    // the allocation otherwise.
    Check(SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, env.get(), "SQLSetEnvAttr");
    OdbcHandle dbc(SQL_HANDLE_DBC, env.get());
    // The login time-out bounds the whole login; the connection time-out is what
    // FreeTDS takes for reaching the server's port.
    Check(SQLSetConnectAttrW(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, seconds(loginTimeoutSeconds), SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, dbc.get(), "SQLSetConnectAttr");
    Check(SQLSetConnectAttrW(dbc.get(), SQL_ATTR_CONNECTION_TIMEOUT, seconds(loginTimeoutSeconds), SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, dbc.get(), "SQLSetConnectAttr");

    // No window and no prompting: missing login data becomes an error instead of a dialog. If this
    // fails, both handles are freed as locals, without a disconnect, because no session exists
    // yet.
    const SQLRETURN rc = SQLDriverConnectW(dbc.get(), nullptr, WidePtr(text), static_cast<SQLSMALLINT>(text.size()),
                                           nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    Check(rc, SQL_HANDLE_DBC, dbc.get(), "SQLDriverConnect");
    // Moving leaves the two locals empty, so their destructors free nothing and the session is the
    // sole owner.
    return std::make_unique<OdbcSession>(std::move(env), std::move(dbc));
}

std::unique_ptr<Session> OpenSqlServerSession(const ConnectionProperties& props, int loginTimeoutSeconds) {
    return OpenOdbcSession(BuildSqlServerConnectionString(props, SqlServerDriver()), loginTimeoutSeconds);
}

}  // namespace quillan::db::odbc
