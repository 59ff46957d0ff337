// The local server reached the way the tool reaches it: the client API with
// the tool's connection string.
#include <functional>
#include <utility>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "tests/platform/test_local_server_fixture.h"

namespace quillan::db::local::testing {
namespace {

class ThroughConnection : public LocalServerTest {
protected:
    std::string connectionString(const std::string& password) const {
        return "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=SA;PassWord = " +
               QuoteConnectionValue(password) + ";Initial Catalog=master;Data Source=" + dir.path();
    }
};

TEST_F(ThroughConnection, RunsTheCheckStatementsAndAWrite) {
    Connection cn;
    cn.CursorLocation = adUseClient;
    cn.CommandTimeout = 3600;
    cn.Open(connectionString(kPassword));
    ASSERT_EQ(cn.State(), adStateOpen);
    cn.SetDefaultDatabase("ZXDATA_001_2010");

    Recordset ident;
    ident.Open("Select iFatherID,iChildID from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='RD'", cn);
    ASSERT_EQ(ident.RecordCount(), 1);
    EXPECT_EQ(ident.Field(0), Int(120));

    Recordset max;
    max.Open("Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..RDRECORD", cn);
    max.MoveFirst();
    EXPECT_EQ(max.Field(0), Int(123));

    cn.Execute(
        "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','SA', IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) "
        "AS INT)) FROM ZXDATA_001_2010..EMPTY_T),0) ,0 ");
    EXPECT_EQ(identityRows().back(), "001|SA|0|0");
    cn.Close();
}

TEST_F(ThroughConnection, WrongPasswordIsTheLoginError) {
    Connection cn;
    try {
        cn.Open(connectionString("nope"));
        FAIL() << "opened";
    } catch (const DbError& e) {
        EXPECT_EQ(e.description(), "Login failed for user 'SA'.");
    }
    EXPECT_EQ(cn.State(), adStateClosed);
}

// What the user reads of a closed connection is the description alone, whatever was tried.
TEST_F(ThroughConnection, EveryUseOfAClosedConnectionGivesThePlainDescription) {
    Connection cn;
    cn.Open(connectionString(kPassword));
    cn.Close();
    const std::vector<std::pair<const char*, std::function<void()>>> uses = {
        {"query",
         [&] {
             Recordset rs;
             rs.Open("Select 1", cn);
         }},
        {"statement", [&] { cn.Execute("UPDATE ZXSYSTEM..ZA_IDENTITY SET iFatherId = 0"); }},
        {"default database", [&] { cn.SetDefaultDatabase("ZXDATA_001_2010"); }},
        {"close", [&] { cn.Close(); }},
    };
    for (const auto& [name, use] : uses) {
        SCOPED_TRACE(name);
        try {
            use();
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.description(), "Operation is not allowed when the object is closed.");
        }
    }
}

}  // namespace
}  // namespace quillan::db::local::testing
