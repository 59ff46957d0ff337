#include "platform/db/odbc/sql_server_connection_string.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/db/db_error.h"
#include "platform/db/odbc/odbc_api.h"
#include "platform/db/odbc/odbc_handle.h"
#include "platform/db/odbc/odbc_session.h"
#include "platform/db/odbc/wide_string.h"

namespace quillan::db::odbc {
namespace {

std::string trimBlanks(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Looks up alternative names for one property in order of preference; the first that is found wins
// and the rest are not consulted. With none found the result is empty.
std::string firstOf(const ConnectionProperties& props, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (auto v = props.get(key)) return *v;
    return {};
}

#ifndef _WIN32
// Asks the driver manager for its list of drivers and compares names exactly, case included. Any
// failure, a missing environment among them, counts as not registered, so that the search can go
// on with library files.
bool driverRegistered(const std::u16string& name) {
    try {
        OdbcHandle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
        if (!SQL_SUCCEEDED(
                SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
            return false;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        for (;;) {
            std::u16string description(256, u'\0'), attributes(1024, u'\0');
            SQLSMALLINT descriptionLength = 0, attributesLength = 0;
            const SQLRETURN rc =
                SQLDriversW(env.get(), direction, WidePtr(description), static_cast<SQLSMALLINT>(description.size()),
                            &descriptionLength, WidePtr(attributes), static_cast<SQLSMALLINT>(attributes.size()),
                            &attributesLength);
            // The end of the list arrives as SQL_NO_DATA, which is not a success code, so it ends
            // the loop here along with real errors.
            if (!SQL_SUCCEEDED(rc)) return false;
            // Cut to the reported length, as the zero padding of the buffer would make the
            // comparison below fail.
            description.resize(
                std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(descriptionLength, 0)), description.size()));
            if (description == name) return true;
            direction = SQL_FETCH_NEXT;
        }
    } catch (const DbError&) {
        return false;
    }
}

// Lists places to look in order of preference. The folder of the architecture this program was
// built for comes first, since a library for another processor may also be installed and could not
// be loaded.
std::vector<std::filesystem::path> freeTdsLibraryCandidates() {
    std::vector<std::filesystem::path> paths;
#if defined(__x86_64__)
    paths.emplace_back("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");
#elif defined(__aarch64__)
    paths.emplace_back("/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so");
#elif defined(__i386__)
    paths.emplace_back("/usr/lib/i386-linux-gnu/odbc/libtdsodbc.so");
#elif defined(__arm__)
    paths.emplace_back("/usr/lib/arm-linux-gnueabihf/odbc/libtdsodbc.so");
#endif
    std::error_code ec;
    // With an error code given, a folder that cannot be opened yields an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ec)) {
        const auto candidate = entry.path() / "odbc" / "libtdsodbc.so";
        // The architecture's own folder turns up again in this scan and is not listed twice.
        if (std::find(paths.begin(), paths.end(), candidate) == paths.end()) paths.push_back(candidate);
    }
    paths.emplace_back("/usr/lib/odbc/libtdsodbc.so");
    paths.emplace_back("/usr/local/lib/libtdsodbc.so");
    return paths;
}
#endif

}  // namespace

std::string EscapeOdbcValue(const std::string& value) {
    // A NUL would end the string early inside the driver manager.
    if (value.find('\0') != std::string::npos) throw DbError("A connection value must not contain a NUL character.");
    std::string out;
    out.reserve(value.size() + 2);
    out += '{';
    // Only the closing brace needs doubling, as it alone could end the value: "a}b;c" becomes
    // "{a}}b;c}".
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    out += '}';
    return out;
}

// Splits "host", "host\instance", "host,port" and their mix, with an optional "tcp:" in front. For
// example "tcp:db1\sales, 01433" gives server "db1\sales" and port "1433". The port stays empty
// when no comma is present, which the caller relies on to choose between a default port and a
// lookup by instance.
ServerAddress ParseDataSource(const std::string& dataSource) {
    std::string rest = trimBlanks(dataSource);
    if (lower(rest.substr(0, 4)) == "tcp:") rest = trimBlanks(rest.substr(4));

    ServerAddress address;
    const size_t comma = rest.rfind(',');
    if (comma != std::string::npos) {
        address.port = trimBlanks(rest.substr(comma + 1));
        rest = trimBlanks(rest.substr(0, comma));
        // At most five digits are let through, so std::stoi below can neither overflow nor meet a
        // non-digit. The order of the tests in the condition matters: the conversion runs only if
        // this one holds.
        const bool digits =
            !address.port.empty() && address.port.size() <= 5 &&
            std::all_of(address.port.begin(), address.port.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
        if (!digits || std::stoi(address.port) < 1 || std::stoi(address.port) > 65535)
            throw DbError("Invalid port number '" + address.port + "' in the server name '" + dataSource + "'.");
        // Written back from the number to drop leading zeros.
        address.port = std::to_string(std::stoi(address.port));
    }

    std::string host = rest, instance;
    const size_t backslash = rest.find('\\');
    if (backslash != std::string::npos) {
        host = trimBlanks(rest.substr(0, backslash));
        instance = trimBlanks(rest.substr(backslash + 1));
    }
    // An empty name, "." and "(local)" are SQL Server's ways to say this machine, which FreeTDS
    // would take for host names. The instance is kept: ".\dev" becomes "localhost\dev".
    if (host.empty() || host == "." || lower(host) == "(local)") host = "localhost";
    address.server = instance.empty() ? host : host + "\\" + instance;
    return address;
}

std::string SqlServerDriver() {
#ifdef _WIN32
    return "SQL Server";
#else
    // The registered name is preferred because it follows the machine's own ODBC setup. A path
    // works as well, since the driver manager on these systems accepts a library file as DRIVER.
    if (driverRegistered(u"FreeTDS")) return "FreeTDS";
    for (const auto& path : freeTdsLibraryCandidates()) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) return path.string();
    }
    return "FreeTDS";  // the driver manager then says that it cannot find it
#endif
}

std::string EscapeFreeTdsValue(const std::string& value, const std::string& what) {
    // A NUL would end the value early inside the driver manager.
    if (value.find('\0') != std::string::npos)
        throw DbError("The FreeTDS driver cannot take a " + what + " that holds a NUL character.");
    if (value.find('}') == std::string::npos) return EscapeOdbcValue(value);
    // FreeTDS ends a braced value at the first "};" and keeps "}}" as two
    // characters, while the driver manager reads "}}" as one: a '}' can only
    // stand in a bare value, which both end at the first ';' and both read as
    // braced when it begins with '{'.
    if (value.find(';') != std::string::npos)
        throw DbError("The FreeTDS driver cannot take a " + what + " that holds both \"}\" and \";\".");
    if (value.front() == '{')
        throw DbError("The FreeTDS driver cannot take a " + what + " that begins with \"{\" and holds \"}\".");
    return value;
}

void CheckSqlServerNameLength(const std::string& value, const std::string& what) {
    // SQL Server counts in UTF-16 units; the drivers cut a longer value silently.
    const size_t units = Utf8ToUtf16(value).size();
    if (units > kSqlServerMaxNameLength)
        throw DbError("The " + what + " has " + std::to_string(units) + " characters; SQL Server takes at most " +
                      std::to_string(kSqlServerMaxNameLength) + ".");
}

std::string BuildSqlServerConnectionString(const ConnectionProperties& props, const std::string& driver) {
    const std::string user = firstOf(props, {"User ID", "UID"});
    const std::string password = firstOf(props, {"Password", "PWD"});
    const std::string database = firstOf(props, {"Initial Catalog", "Database"});
    const std::string source = props.valueOr("Data Source", "");
    CheckSqlServerNameLength(user, "login name");
    CheckSqlServerNameLength(password, "password");
    CheckSqlServerNameLength(database, "database name");

#ifdef _WIN32
    // The system's driver reads "(local)", "host\instance" and "host,port" itself.
    std::string out = "DRIVER=" + EscapeOdbcValue(driver);
    out += ";SERVER=" + EscapeOdbcValue(source);
    out += ";UID=" + EscapeOdbcValue(user);
    out += ";PWD=" + EscapeOdbcValue(password);
    if (!database.empty()) out += ";DATABASE=" + EscapeOdbcValue(database);
    return out;
#else
    const ServerAddress address = ParseDataSource(source);
    std::string out = "DRIVER=" + EscapeOdbcValue(driver);
    out += ";SERVER=" + EscapeFreeTdsValue(address.server, "server name");
    // Without a port, a named instance is found through the server's browser service.
    const bool namedInstance = address.server.find('\\') != std::string::npos;
    if (!address.port.empty() || !namedInstance)
        out += ";PORT=" + EscapeOdbcValue(address.port.empty() ? "1433" : address.port);
    out += ";UID=" + EscapeFreeTdsValue(user, "login name");
    out += ";PWD=" + EscapeFreeTdsValue(password, "password");
    if (!database.empty()) out += ";DATABASE=" + EscapeFreeTdsValue(database, "database name");
    // A fixed 7.1, the version of SQL Server 2000, which every later server
    // still accepts and answers in kind. With a newer version FreeTDS reads a
    // 2000 server's refusal, which carries no acknowledgement of the older
    // version, in the newer form and waits out the login time-out before it
    // shows the server's message; with "auto" it may send the login again (a
    // second failed try against a lock-out policy) and, against a server that
    // takes the connection but never answers, waits past the time-out.
    // Everything the tool reads comes through 7.1 alike: int, bigint and
    // varchar in the code page of the column's collation.
    out += ";TDS_Version=" + EscapeOdbcValue("7.1");
    out += ";ClientCharset=" + EscapeOdbcValue("UTF-8");
    // FreeTDS keeps the closing brace of a braced value that ends the string.
    out += ';';
    return out;
#endif
}

}  // namespace quillan::db::odbc
