// The local server reached the way the tool reaches it: the client API with
// the tool's connection string.
#include <functional>
#include <utility>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "platform/db/provider.h"
#include "tests/platform/test_local_server_fixture.h"

namespace quillan::db::local::testing {
namespace {

class ThroughConnection : public LocalServerTest {
protected:
    std::string connectionString(const std::string& password) const {
        // The server's directory serves as the Data Source. Unquoted, the password would end at
        // its semicolon, and the rest would be read as another pair.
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
    // The last seven digits of the ids are 0000123, 0000045 and 0000100, and the NULL counts as 0.
    // The maximum is therefore 123, although 2000000100 is the largest whole id.
    EXPECT_EQ(max.Field(0), Int(123));

    cn.Execute(
        "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','SA', IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) "
        "AS INT)) FROM ZXDATA_001_2010..EMPTY_T),0) ,0 ");
    // EMPTY_T has no rows, so MAX gives NULL and the outer IsNull makes it 0. The rows are read in
    // rowid order, which puts the new one last.
    EXPECT_EQ(identityRows().back(), "001|SA|0|0");
    cn.Close();
}

TEST_F(ThroughConnection, WrongPasswordIsTheLoginError) {
    Connection cn;
    // A plain try block is used because the text of the error is checked, not just its type.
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

// A server directory whose only account tells which directory was opened.
void MakeServer(const std::string& path, const std::string& accountName) {
    CreateLogin(path, "SA", "pw", HashStrength::Fast);
    RawDb(path + "/ZXSYSTEM.db")
        .exec("CREATE TABLE ZA_ACCOUNT (CACC_ID TEXT, CACC_NAME TEXT); INSERT INTO ZA_ACCOUNT VALUES ('001', '" +
              accountName + "');");
}

TEST(LocalServerPath, EveryCharacterOfThePathIsPartOfTheName) {
    testsupport::TempDir root("quillan-paths");
    // Each server beside a decoy that a path read as a URI would open instead
    // ("%41" is "A", "?" starts a query, "#" a fragment, "//x" names a host).
    const struct {
        std::string name, decoy;
    } cases[] = {
        {"per%41cent", "perAcent"}, {"ask?mode=ro", "ask"},    {"hash#frag", "hash"},
        {"mixed %20?#%", "mixed "}, {"服务器 %E6", "服务器 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        // No Windows file name holds "?" or ends with a blank.
        if (c.name.find('?') != std::string::npos || c.decoy.back() == ' ') continue;
#endif
        MakeServer(root.file(c.decoy), "decoy");
        MakeServer(root.file(c.name), "wanted");
        // The path as the user types it, and on POSIX the same directory written from "//" on
        // (on Windows "//" begins a share name).
        std::vector<std::string> sources = {root.file(c.name)};
#ifndef _WIN32
        sources.push_back("/" + root.file(c.name));
#endif
        for (const std::string& source : sources) {
            SCOPED_TRACE(source);
            Connection cn;
            cn.Open(
                "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=SA;PassWord = pw;Initial "
                "Catalog=master;Data Source=" +
                QuoteConnectionValue(source));
            Recordset rs;
            rs.Open("SELECT '[' + CACC_ID + ']'+CACC_NAME FROM ZXSYSTEM..ZA_ACCOUNT ORDER BY CACC_ID", cn);
            ASSERT_EQ(rs.RecordCount(), 1);
            rs.MoveFirst();
            EXPECT_EQ(rs.Field(0), Text("[001]wanted"));
            // Opened for writing too ("?mode=ro" is no mode).
            cn.Execute("UPDATE ZXSYSTEM..ZA_ACCOUNT SET CACC_NAME = 'written' WHERE CACC_ID = '001'");
            EXPECT_EQ(RawDb(root.file(c.name) + "/ZXSYSTEM.db").column("SELECT CACC_NAME FROM ZA_ACCOUNT"),
                      std::vector<std::string>{"written"});
            RawDb(root.file(c.name) + "/ZXSYSTEM.db").exec("UPDATE ZA_ACCOUNT SET CACC_NAME = 'wanted'");
        }
        EXPECT_EQ(RawDb(root.file(c.decoy) + "/ZXSYSTEM.db").column("SELECT CACC_NAME FROM ZA_ACCOUNT"),
                  std::vector<std::string>{"decoy"});
    }
}

TEST(LocalServerPath, ChosenByThePathRulesOfEachSystem) {
    const struct {
        std::string source;
        bool posix, windows;
    } cases[] = {
        {"/srv/quillan", true, true},
        {"./srv", true, true},
        {"//srv/quillan", true, true},
        {"C:/srv", true, true},
        {"C:\\srv", false, true},
        {"d:\\", false, true},
        {"\\\\host\\share\\srv", false, true},
        {"\\\\?\\C:\\srv", false, true},
        {"host\\instance", false, false},
        {".\\SQLEXPRESS", false, false},
        {"(local)\\ERP", false, false},
        {"(local)", false, false},
        {"dbhost,1433", false, false},
        {"tcp:dbhost,1433", false, false},
        {"C:", false, false},
        {"C:srv", false, false},
        {"1:\\srv", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamesLocalServer(c.source, PathStyle::Posix), c.posix) << c.source;
        EXPECT_EQ(NamesLocalServer(c.source, PathStyle::Windows), c.windows) << c.source;
    }
}

}  // namespace
}  // namespace quillan::db::local::testing
