// The engine's own road to SQL Server (connection string, provider, FreeTDS)
// against a fake server answering as each SQL Server from 2000 on answers: a
// good password gets in, the account and identity queries read right and the
// repair's write arrives whole; a wrong one shows the server's message at
// once, after one try.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "engine/identity_sql.h"
#include "engine/mod_function.h"
#include "engine/mod_function1.h"
#include "engine/run_context.h"
#include "platform/db/connection.h"
#include "tests/support/fake_tds_server.h"
#include "tests/support/fixture_server.h"
#include "tests/support/recording_hooks.h"

namespace quillan {
namespace {

using testsupport::FakeTdsColumn;
using testsupport::FakeTdsResult;
using testsupport::FakeTdsServer;
using testsupport::RecordingHooks;
using testsupport::TdsBehaviour;
using Type = FakeTdsColumn::Type;

// One constant serves as the key of the canned answer, the text the recordset opens and the first
// batch expected at the server, so the three cannot drift apart.
const char* const kAccountQuery = "SELECT '[' + CACC_ID + ']'+CACC_NAME FROM ZXSYSTEM..ZA_ACCOUNT ORDER BY CACC_ID";

// The second value becomes the fake server's newestVersion. Both tests loop over this table, so a
// row added here is tested with a good and with a wrong password.
const struct {
    const char* name;
    std::uint32_t newestVersion;
} kServerAges[] = {
    {"SQL Server 2000", testsupport::kTds71Rev0},  {"SQL Server 2000 SP1", testsupport::kTds71},
    {"SQL Server 2005", testsupport::kTds72},      {"SQL Server 2008", testsupport::kTds73},
    {"SQL Server 2012-2022", testsupport::kTds74},
};

// Builds a one-column result with one row per value: Ints("", {123}) is a single row holding 123,
// and an empty vector gives the column with no rows.
FakeTdsResult Ints(const char* column, std::vector<std::int64_t> values) {
    FakeTdsResult r;
    r.columns = {{column, Type::Int}};
    for (std::int64_t v : values) r.rows.push_back({v});
    return r;
}

// Run() is shared by the whole process, so it is reset on both sides of a test. The hooks live as
// long as the fixture, across the loop over the server ages, so messages pile up from one age to
// the next unless a test clears them.
class SqlServerAgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetRun();
        quillan::Run().AppTitle = "Quillan";
    }
    void TearDown() override { testsupport::ResetRun(); }

    RecordingHooks hooks;
};

TEST_F(SqlServerAgeTest, GoodPasswordGetsInAndTheQueriesReadRight) {
    for (const auto& age : kServerAges) {
        SCOPED_TRACE(age.name);
        FakeTdsServer::Options options;
        options.newestVersion = age.newestVersion;
        // The account names as a server with a Chinese collation keeps them: GBK.
        FakeTdsResult accounts;
        accounts.columns = {{"", Type::Varchar}};
        // Two bytes a character: the ten bytes after "[001]" must come back as the five characters
        // of 北京总公司 expected below, which fails if the text is passed on unconverted.
        accounts.rows = {{std::string("[001]\xB1\xB1\xBE\xA9\xD7\xDC\xB9\xAB\xCB\xBE")},
                         {std::string("[002]\xD1\xDD\xCA\xBE\xD5\xCB\xCC\xD7")}};
        options.results[kAccountQuery] = accounts;
        FakeTdsResult identity;
        identity.columns = {{"iFatherID", Type::Int}, {"iChildID", Type::Int}};
        // 2147483647 is the largest signed 32-bit number, so the child number sits at the upper
        // edge of an int column.
        identity.rows = {{std::int64_t{1000000120}, std::int64_t{2147483647}}};
        // Answers are keyed by the whole statement. Taking the text from the identity_sql builders
        // keeps the keys in step when a statement is reworded there.
        options.results[identity_sql::IdentityRead("001", "RD")] = identity;
        options.results[identity_sql::MainMaximum("ZXDATA_001_2024", "RDRECORD", "ID")] = Ints("", {123});
        options.results[identity_sql::DetailMaximum("ZXDATA_001_2024", "RDRECORDS", "AUTOID")] = Ints("", {350});
        FakeTdsResult lookup;
        lookup.columns = {{"cAcc_ID", Type::Varchar},
                          {"cVouchType", Type::Varchar},
                          {"iFatherId", Type::Int},
                          {"iChildId", Type::Int}};
        // This one row is what the repair finds for account 001 and RD, and the reason the last
        // batch is expected to be an UPDATE.
        lookup.rows = {{std::string("001"), std::string("RD"), std::int64_t{1000000120}, std::int64_t{2147483647}}};
        options.results[identity_sql::Lookup("001", "RD")] = lookup;
        FakeTdsServer server(options);

        // The rest of the pass needs the open connection, so a failure ends the test here; the
        // ages after this one are then not tried.
        ASSERT_TRUE(ConnectServer(server.dataSource(), "SA", "good"));
        EXPECT_TRUE(hooks.messages.empty());

        db::Recordset rs;
        rs.Open(kAccountQuery, UseServerConnection());
        ASSERT_EQ(rs.RecordCount(), 2);
        rs.MoveFirst();
        EXPECT_EQ(rs.Field(0), db::Value::Text("[001]北京总公司"));
        rs.MoveNext();
        EXPECT_EQ(rs.Field(0), db::Value::Text("[002]演示账套"));
        rs.Close();

        // CompareIdentity() is given neither account nor database. Both are set here to the values
        // used in the canned statements; with others the texts sent would not match the keys.
        quillan::Run().AccId = "001";
        quillan::Run().DataDbName = "ZXDATA_001_2024";
        EXPECT_TRUE(CompareIdentity("RD", "RDRECORD", "RDRECORDS", "ID", "AUTOID"));
        // The four numbers differ and come from separate answers: the first two from the identity
        // row, 123 and 350 from the two maximum queries. A mix-up of father and child, or of
        // stored and real, therefore shows.
        EXPECT_EQ(quillan::Run().IdentFatherId, 1000000120);
        EXPECT_EQ(quillan::Run().IdentChildId, 2147483647);
        EXPECT_EQ(quillan::Run().RealMaxFatherId, 123);
        EXPECT_EQ(quillan::Run().RealMaxChildId, 350);
        EXPECT_TRUE(hooks.messages.empty());

        // The login window's confirmation, then a repair: the identity row is
        // there, so its UPDATE goes to the server as the engine wrote it.
        UseServerConnection().SetDefaultDatabase("ZXDATA_001_2024");
        EXPECT_EQ(UseServerConnection().DefaultDatabase(), "ZXDATA_001_2024");
        // The same names as in the FixIdentity() call below, with account and database added, so
        // that the expected UPDATE can be built independently of the run.
        const identity_sql::RepairArgs args{"001", "ZXDATA_001_2024", "RD", "RDRECORD", "RDRECORDS", "ID", "AUTOID"};
        EXPECT_TRUE(FixIdentity("RD", "RDRECORD", "RDRECORDS", "ID", "AUTOID"));
        EXPECT_TRUE(hooks.messages.empty());

        // One login has to carry the queries, the change of default database and the repair. It
        // names master because it was made before SetDefaultDatabase().
        EXPECT_EQ(server.logins().size(), 1u);
        EXPECT_EQ(server.logins()[0].database, "master");
        const std::vector<std::string> batches = server.batches();
        ASSERT_FALSE(batches.empty());
        EXPECT_EQ(batches.front(), kAccountQuery);
        EXPECT_EQ(batches.back(), identity_sql::Update(identity_sql::RepairForm::WithDetail, args));
        // Disconnects while this pass's server still exists; it is destroyed at the end of the
        // pass, and the next age connects to a new one.
        DisconnectServer();
    }
}

TEST_F(SqlServerAgeTest, WrongPasswordShowsTheServersMessageAtOnceAfterOneTry) {
    for (const auto& age : kServerAges) {
        SCOPED_TRACE(age.name);
        FakeTdsServer::Options options;
        options.newestVersion = age.newestVersion;
        options.behaviour = TdsBehaviour::RefuseLogin;
        FakeTdsServer server(options);
        // The hooks still hold the previous age's message; without this the count of one below
        // would fail from the second age on.
        hooks.clear();

        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ConnectServer(server.dataSource(), "SA", "wrong"));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        std::cout << "[time] " << age.name << ", wrong password through ConnectServer: "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms\n";

        ASSERT_EQ(hooks.messages.size(), 1u);
        const std::string& text = hooks.messages[0].text;
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test; the server's text may go on after it.
        EXPECT_EQ(text.rfind("Login failed for user 'SA'.", 0), 0u) << text;
        EXPECT_EQ(text.find("Timeout"), std::string::npos) << text;
        // Not a speed test: a refusal misread waits out the whole login time-out.
        EXPECT_LT(elapsed, std::chrono::seconds(db::Connection().ConnectionTimeout) / 2);
        // Connections and logins are counted apart, so a second try shows even if it breaks off
        // before logging in.
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(server.logins().size(), 1u);
        // After a refusal Run() still holds a connection object, which is closed, not null.
        EXPECT_EQ(quillan::Run().ServerConnection->State(), db::adStateClosed);
    }
}

}  // namespace
}  // namespace quillan
#endif  // FreeTDS is the driver on Linux only
