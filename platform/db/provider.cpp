#include "platform/db/provider.h"

#include "platform/db/db_error.h"
#include "platform/db/local/local_server.h"
#include "platform/db/odbc/odbc_session.h"

namespace quillan::db {
namespace {

#ifdef _WIN32
constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool NamesLocalServer(const std::string& dataSource, PathStyle style) {
    if (dataSource.find('/') != std::string::npos) return true;
    if (style != PathStyle::Windows) return false;
    // "C:\..." (a SQL Server name has no one-letter protocol prefix) and
    // "\\host\share..."; a single backslash stays "host\instance".
    const bool drive =
        dataSource.size() >= 3 && IsAsciiLetter(dataSource[0]) && dataSource[1] == ':' && dataSource[2] == '\\';
    const bool unc = dataSource.rfind("\\\\", 0) == 0;
    return drive || unc;
}

std::unique_ptr<Session> OpenSession(const ConnectionProperties& props, int loginTimeoutSeconds) {
    const std::string source = props.valueOr("Data Source", "");
    if (NamesLocalServer(source, kNativePathStyle)) {
        const std::string user = props.get("User ID").value_or(props.valueOr("UID", ""));
        const std::string password = props.get("Password").value_or(props.valueOr("PWD", ""));
        return local::OpenLocalSession(source, user, password, props.valueOr("Initial Catalog", ""));
    }
    return odbc::OpenSqlServerSession(props, loginTimeoutSeconds);
}

}  // namespace quillan::db
