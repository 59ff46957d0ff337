// The ODBC connection string on Windows, where the system's "SQL Server" driver
// reads the server name itself. Checked as text only: under Wine the ODBC calls
// go on to the host's driver manager, so no Windows driver is ever reached.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <string>

#include "platform/db/connection_string.h"
#include "platform/db/db_error.h"
#include "platform/db/odbc/sql_server_connection_string.h"
#include "tests/platform/sql_server_props.h"

using quillan::db::ConnectionProperties;
using quillan::db::DbError;
using quillan::db::odbc::BuildSqlServerConnectionString;
using quillan::db::odbc::SqlServerDriver;

namespace {

TEST(WindowsSqlServerConnectionString, IsTheSystemsDriver) { EXPECT_EQ(SqlServerDriver(), "SQL Server"); }

TEST(WindowsSqlServerConnectionString, WritesEveryValueBracedInItsOwnField) {
    struct Case {
        const char* what;
        ConnectionProperties props;
        std::string expected;
    };
    const Case cases[] = {
        {"the tool's defaults", SqlServerProps("(local)", "SA", ""),
         "DRIVER={SQL Server};SERVER={(local)};UID={SA};PWD={};DATABASE={master}"},
        {"named instance and port stay the driver's to read", SqlServerProps("db1\\ERP,1500", "sa", "p;w=1"),
         "DRIVER={SQL Server};SERVER={db1\\ERP,1500};UID={sa};PWD={p;w=1};DATABASE={master}"},
        {"closing braces doubled", SqlServerProps(".", "o'brien \"q\"", "a}b=c"),
         "DRIVER={SQL Server};SERVER={.};UID={o'brien \"q\"};PWD={a}}b=c};DATABASE={master}"},
        {"no keyword can be added", SqlServerProps("db1", "sa", "x};SERVER=evil;PWD={y", "ZX库;DumpFile=x"),
         "DRIVER={SQL Server};SERVER={db1};UID={sa};PWD={x}};SERVER=evil;PWD={y};DATABASE={ZX库;DumpFile=x}"},
        {"blanks kept", SqlServerProps(" db1 ", " sa ", "  "),
         "DRIVER={SQL Server};SERVER={ db1 };UID={ sa };PWD={  };DATABASE={master}"},
        {"no catalog, no DATABASE", SqlServerProps("db1", "sa", "pw", ""),
         "DRIVER={SQL Server};SERVER={db1};UID={sa};PWD={pw}"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildSqlServerConnectionString(c.props, "SQL Server"), c.expected) << c.what;
}

TEST(WindowsSqlServerConnectionString, ReadsTheKeysOfTheToolsOleDbString) {
    const ConnectionProperties p = quillan::db::ParseConnectionString(
        "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=SA;PassWord = \"a;b\"\"c\";Initial Catalog=master;"
        "Data Source=srv\\X9,1533");
    EXPECT_EQ(BuildSqlServerConnectionString(p, SqlServerDriver()),
              "DRIVER={SQL Server};SERVER={srv\\X9,1533};UID={SA};PWD={a;b\"c};DATABASE={master}");
}

TEST(WindowsSqlServerConnectionString, RefusesANul) {
    EXPECT_THROW(BuildSqlServerConnectionString(SqlServerProps("db1", "sa", std::string("a\0b", 3)), "SQL Server"),
                 DbError);
}

}  // namespace

#endif
