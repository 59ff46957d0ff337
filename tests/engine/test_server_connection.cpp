#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mod_function.h"
#include "engine/run_context.h"
#include "platform/db/connection_string.h"
#include "tests/support/fixture_server.h"
#include "tests/support/recording_hooks.h"

namespace quillan {
namespace {

using testsupport::FixtureServer;
using testsupport::RecordingHooks;

struct StringCase {
    const char* name;
    std::string server, user, password;
    std::string expected;
};

// A value is put in double quotes when it holds a semicolon or a quote of either kind, or starts
// or ends with a blank. Inside them a double quote is doubled, so a"b is written as "a""b". An
// equals sign, an inner blank and an empty value need no quotes. The blanks around the equals sign
// after PassWord are part of the expected text.
TEST(BuildConnectionString, WritesEachValueByTheOleDbRules) {
    const std::string head = "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=";
    const std::vector<StringCase> cases = {
        {"local server, SA, empty password", "(local)", "SA", "",
         head + "SA;PassWord = ;Initial Catalog=master;Data Source=(local)"},
        {"plain values", "srv\\inst", "SA", "secret",
         head + "SA;PassWord = secret;Initial Catalog=master;Data Source=srv\\inst"},
        {"semicolon in password", "(local)", "SA", "a;b",
         head + "SA;PassWord = \"a;b\";Initial Catalog=master;Data Source=(local)"},
        {"double quote in password", "(local)", "SA", "a\"b",
         head + "SA;PassWord = \"a\"\"b\";Initial Catalog=master;Data Source=(local)"},
        {"single quote in password", "(local)", "SA", "it's",
         head + "SA;PassWord = \"it's\";Initial Catalog=master;Data Source=(local)"},
        {"equals sign stays plain", "(local)", "SA", "a=b",
         head + "SA;PassWord = a=b;Initial Catalog=master;Data Source=(local)"},
        {"leading and trailing blanks", " host ", "SA", " pw ",
         head + "SA;PassWord = \" pw \";Initial Catalog=master;Data Source=\" host \""},
        {"blank inside stays plain", "my host", "S A", "p w",
         head + "S A;PassWord = p w;Initial Catalog=master;Data Source=my host"},
        {"keyword smuggled in password", "(local)", "SA", "x;Data Source=/tmp/evil",
         head + "SA;PassWord = \"x;Data Source=/tmp/evil\";Initial Catalog=master;Data Source=(local)"},
        {"semicolon in server", "a;b", "SA", "", head + "SA;PassWord = ;Initial Catalog=master;Data Source=\"a;b\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = BuildConnectionString(c.server, c.user, c.password);
        // The text is compared first, then parsed again, so that a quoting rule which the parser
        // does not share shows up here.
        EXPECT_EQ(text, c.expected);
        // Every value comes back whole, and the keys after it keep their meaning.
        const db::ConnectionProperties props = db::ParseConnectionString(text);
        EXPECT_EQ(props.get("User ID"), c.user);
        EXPECT_EQ(props.get("PassWord"), c.password);
        EXPECT_EQ(props.get("Initial Catalog"), "master");
        EXPECT_EQ(props.get("Data Source"), c.server);
        EXPECT_EQ(props.get("Provider"), "SQLOLEDB.1");
    }
}

class ServerConnectionTest : public ::testing::Test {
protected:
    // The title is set after the reset, which would otherwise wipe it; the failure test expects it
    // on the message box.
    void SetUp() override {
        testsupport::ResetRun();
        quillan::Run().AppTitle = "Quillan";
    }
    void TearDown() override { testsupport::ResetRun(); }

    FixtureServer server;
    RecordingHooks hooks;
};

TEST_F(ServerConnectionTest, SuccessOpensWithClientCursorsAndLongTimeoutAndShowsNothing) {
    ASSERT_TRUE(ConnectServer(server.path(), "SA", server.password));
    EXPECT_TRUE(hooks.messages.empty());
    db::Connection& c = *quillan::Run().ServerConnection;
    EXPECT_EQ(c.State(), db::adStateOpen);
    // These settings are read from the open connection, so they hold for the statements that
    // follow. The timeout of 3600 seconds gives a long statement an hour.
    EXPECT_EQ(c.CursorLocation, db::adUseClient);
    EXPECT_EQ(c.CommandTimeout, 3600);
    EXPECT_EQ(c.DefaultDatabase(), "master");
}

TEST_F(ServerConnectionTest, FailuresShowOneBoxAndLeaveTheConnectionClosed) {
    struct Case {
        const char* name;
        std::string server, user, password;
        std::string description;  // the whole text
        std::string part;         // or, where the text carries a path, a part of it
    };
    const std::vector<Case> cases = {
        {"wrong password", server.path(), "SA", "wrong", "Login failed for user 'SA'.", ""},
        {"unknown login", server.path(), "nobody", server.password, "Login failed for user 'nobody'.", ""},
        {"server directory missing", server.dir.file("no-such-server"), "SA", server.password, "",
         "Server does not exist or access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hooks.clear();
        EXPECT_FALSE(ConnectServer(c.server, c.user, c.password));
        ASSERT_EQ(hooks.messages.size(), 1u);
        const auto& box = hooks.messages[0];
        if (!c.description.empty()) {
            EXPECT_EQ(box.text, c.description);
        } else {
            EXPECT_NE(box.text.find(c.part), std::string::npos) << box.text;
            EXPECT_NE(box.text.find(c.server), std::string::npos) << box.text;
        }
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
        EXPECT_EQ(box.icon, MsgIcon::None);
        EXPECT_EQ(box.title, "Quillan");
        ASSERT_TRUE(quillan::Run().ServerConnection);
        EXPECT_EQ(quillan::Run().ServerConnection->State(), db::adStateClosed);
    }
}

TEST_F(ServerConnectionTest, ReconnectWhileOpenClosesTheOldConnectionFirst) {
    ASSERT_TRUE(ConnectServer(server.path(), "SA", server.password));
    // Moves the session away from master, so that finding master again after the second connect
    // proves a new login. A connection that was simply kept would still be in the data database.
    UseServerConnection().SetDefaultDatabase(server.dataDb);

    // A new open is a new login: it starts again in master.
    ASSERT_TRUE(ConnectServer(server.path(), "SA", server.password));
    EXPECT_EQ(quillan::Run().ServerConnection->State(), db::adStateOpen);
    EXPECT_EQ(quillan::Run().ServerConnection->DefaultDatabase(), "master");
    EXPECT_TRUE(hooks.messages.empty());

    // When the new open fails, nothing stays open.
    EXPECT_FALSE(ConnectServer(server.path(), "SA", "wrong"));
    EXPECT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(quillan::Run().ServerConnection->State(), db::adStateClosed);
}

TEST_F(ServerConnectionTest, DisconnectReleasesTheConnectionAndShowsNothing) {
    // Disconnecting must be harmless without a connection, both here and when repeated below.
    DisconnectServer();  // before any connect
    EXPECT_FALSE(quillan::Run().ServerConnection);

    ASSERT_TRUE(ConnectServer(server.path(), "SA", server.password));
    DisconnectServer();
    EXPECT_FALSE(quillan::Run().ServerConnection);
    DisconnectServer();
    EXPECT_TRUE(hooks.messages.empty());

    // The next use creates a new, closed connection.
    EXPECT_EQ(UseServerConnection().State(), db::adStateClosed);
    ASSERT_TRUE(ConnectServer(server.path(), "SA", server.password));
    EXPECT_EQ(quillan::Run().ServerConnection->State(), db::adStateOpen);
}

// The first character is skipped and up to three are taken, with no regard to where the closing
// bracket stands: "[0012]x" gives 001. Shorter entries give what is left, down to the empty text.
// The last case needs counting by character, as its three characters take nine bytes in UTF-8.
TEST(SelectAccount, KeepsTheThreeCharactersAfterTheBracket) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[001]Demo account", "001"},
        {"[999]", "999"},
        {"[0012]x", "001"},
        {"[01", "01"},
        {"[0", "0"},
        {"[", ""},
        {"", ""},
        {"[账套一]名称", "账套一"},  // characters, not bytes
    };
    for (const auto& [entry, expected] : cases) {
        SCOPED_TRACE(entry);
        // A leftover value makes the empty results meaningful: the id has to be overwritten even
        // when the entry yields nothing.
        quillan::Run().AccId = "old";
        SelectAccount(entry);
        EXPECT_EQ(quillan::Run().AccId, expected);
    }
    // This test has no fixture to reset Run(), so it clears the field that it changed for the
    // tests that follow.
    quillan::Run().AccId.clear();
}

TEST(SelectAccount, OnlyAFifthCharacterBracketMarksAThreeCharacterId) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"[001]Demo account", true},
        {"[999]", true},
        {"[a'b]引号", true},
        {"[账套一]名称", true},  // characters, not bytes
        {"[0012]x", false},      // characters 2 to 4 would be account 001's
        {"[01]x", false},
        {"[账套]名称", false},
        {"[01", false},
        {"", false},
    };
    for (const auto& [entry, expected] : cases) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(HasThreeCharacterAccountId(entry), expected);
    }
}

TEST(RunContextStart, ComparisonNumbersStartAtZero) {
    // A separate object is used here and not Run(), so values left by other tests cannot influence
    // the result.
    const RunContext fresh;
    EXPECT_EQ(fresh.IdentFatherId, 0);
    EXPECT_EQ(fresh.RealMaxFatherId, 0);
    EXPECT_EQ(fresh.IdentChildId, 0);
    EXPECT_EQ(fresh.RealMaxChildId, 0);
    EXPECT_FALSE(fresh.ServerConnection);
    EXPECT_FALSE(fresh.BackupConfirmed);
}

}  // namespace
}  // namespace quillan
