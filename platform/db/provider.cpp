#include "platform/db/provider.h"

#include "platform/db/db_error.h"
#include "platform/db/local/local_server.h"
#include "platform/db/odbc/odbc_session.h"

namespace quillan::db {

std::unique_ptr<Session> OpenSession(const ConnectionProperties& props, int loginTimeoutSeconds) {
    const std::string source = props.valueOr("Data Source", "");
    // A SQL Server name never holds '/', so such a source is a local server directory.
    if (source.find('/') != std::string::npos) {
        const std::string user = props.get("User ID").value_or(props.valueOr("UID", ""));
        const std::string password = props.get("Password").value_or(props.valueOr("PWD", ""));
        return local::OpenLocalSession(source, user, password,
                                       props.valueOr("Initial Catalog", ""));
    }
    return odbc::OpenSqlServerSession(props, loginTimeoutSeconds);
}

}  // namespace quillan::db
