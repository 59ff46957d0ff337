// The real FreeTDS driver on loopback against a fake server that answers as
// SQL Server 2000 to 2022 do: what a login carries, how a good and a refused
// login end, values refused before anything is sent, and servers that cannot
// be reached or never answer.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "platform/db/connection_string.h"
#include "platform/db/db_error.h"
#include "platform/db/odbc/odbc_session.h"
#include "tests/platform/sql_server_props.h"
#include "tests/support/fake_tds_server.h"

using quillan::db::ConnectionProperties;
using quillan::db::DbError;
using quillan::db::Value;
using quillan::db::odbc::OpenSqlServerSession;
using namespace quillan::testsupport;

namespace {

using Clock = std::chrono::steady_clock;

// The login time-out of these tests; a refusal must come well before it.
constexpr int kLoginTimeout = 20;

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Shown with the test's output: how long each kind of server took to answer.
void ReportTime(const std::string& what, long long ms) { std::cout << "[time] " << what << ": " << ms << " ms\n"; }

FakeTdsServer::Options Server(TdsBehaviour behaviour, std::uint32_t newestVersion = kTds74) {
    FakeTdsServer::Options o;
    o.behaviour = behaviour;
    o.newestVersion = newestVersion;
    return o;
}

TEST(FreeTdsLogin, EveryValueReachesTheServerWhole) {
    struct Case {
        std::string user, password, database;
    };
    std::string emoji64;  // 64 characters outside the BMP: 128 UTF-16 units, the most SQL Server takes
    for (int i = 0; i < 64; ++i) emoji64 += "\xF0\x9F\x98\x80";
    std::string cjk128;
    for (int i = 0; i < 128; ++i) cjk128 += "密";
    const Case cases[] = {
        {"SA", "", "master"},
        {"sa", "p;w=1;SERVER=evil", "master"},
        {"sa", "a}b", "master"},
        {"sa", "}", "master"},
        {"sa", " x} ", "master"},
        {"sa", " blanks at both ends ", "master"},
        {"o'brien", "it's \"quoted\"", "ZX库;x"},
        {"用户", "密码=1;", "ZXDATA_001_2024"},
        {"sa", "{open", "db}x"},
        {"sa", std::string(128, 'p'), std::string(128, 'd')},
        {std::string(128, 'u'), cjk128, "master"},
        {"sa", emoji64, "master"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("password " + c.password);
        FakeTdsServer server(Server(TdsBehaviour::Accept));
        OpenSqlServerSession(SqlServerProps(server.dataSource(), c.user, c.password, c.database), kLoginTimeout);
        const auto logins = server.logins();
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(logins[0].user, c.user);
        EXPECT_EQ(logins[0].password, c.password);
        EXPECT_EQ(logins[0].database, c.database);
        EXPECT_EQ(logins[0].server, "127.0.0.1");
    }
}

TEST(FreeTdsLogin, ValueFreeTdsCannotCarryIsRefusedBeforeAnythingIsSent) {
    struct Case {
        std::string user, password, database;
        std::string description;
    };
    const Case cases[] = {
        {"sa", "a};DumpFile=/tmp/x", "master",
         "The FreeTDS driver cannot take a password that holds both \"}\" and \";\"."},
        {"sa", "{ab}", "master", "The FreeTDS driver cannot take a password that begins with \"{\" and holds \"}\"."},
        {"sa", std::string("a\0b", 3), "master",
         "The FreeTDS driver cannot take a password that holds a NUL character."},
        {"sa}x;", "pw", "master", "The FreeTDS driver cannot take a login name that holds both \"}\" and \";\"."},
        {"sa", "pw", "{db}", "The FreeTDS driver cannot take a database name that begins with \"{\" and holds \"}\"."},
        {"sa", std::string(129, 'p'), "master", "The password has 129 characters; SQL Server takes at most 128."},
        {std::string(200, 'u'), "pw", "master", "The login name has 200 characters; SQL Server takes at most 128."},
        {"sa", "pw", std::string(130, 'd'), "The database name has 130 characters; SQL Server takes at most 128."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        FakeTdsServer server(Server(TdsBehaviour::Accept));
        try {
            OpenSqlServerSession(SqlServerProps(server.dataSource(), c.user, c.password, c.database), kLoginTimeout);
            ADD_FAILURE() << "connected";
        } catch (const DbError& e) {
            EXPECT_EQ(e.description(), c.description);
        }
        EXPECT_EQ(server.connections(), 0);
    }
}

// The servers the ERP runs on, by the TDS version each speaks at most.
struct ServerAge {
    const char* name;
    std::uint32_t newestVersion;
};
const ServerAge kServerAges[] = {
    {"SQL Server 2000", kTds71Rev0}, {"SQL Server 2000 SP1", kTds71},  {"SQL Server 2005", kTds72},
    {"SQL Server 2008", kTds73},     {"SQL Server 2012-2022", kTds74},
};

// GBK bytes of "[001]北京总公司", as a server with a Chinese collation stores them.
const std::string kGbkAccount = "[001]\xB1\xB1\xBE\xA9\xD7\xDC\xB9\xAB\xCB\xBE";

TEST(FreeTdsLogin, EveryServerAgeLetsAGoodLoginInAndReadsItsValues) {
    using Type = FakeTdsColumn::Type;
    for (const auto& age : kServerAges) {
        SCOPED_TRACE(age.name);
        auto options = Server(TdsBehaviour::Accept, age.newestVersion);
        options.results["SELECT v"] =
            FakeTdsResult{{{"i", Type::Int}, {"b", Type::BigInt}, {"t", Type::Varchar}},
                          {{std::int64_t{2147483647}, std::int64_t{9007199254740993LL}, kGbkAccount},
                           {std::int64_t{-2147483647 - 1}, std::int64_t{-5}, std::string()},
                           {std::monostate{}, std::monostate{}, std::monostate{}}}};
        FakeTdsServer server(options);

        const auto start = Clock::now();
        auto session = OpenSqlServerSession(SqlServerProps(server.dataSource(), "SA", "good"), kLoginTimeout);
        const auto result = session->execute("SELECT v", 3600);
        ReportTime(std::string(age.name) + ", good login and one query", MillisecondsSince(start));

        ASSERT_EQ(result.rows.size(), 3u);
        EXPECT_EQ(result.columns, (std::vector<std::string>{"i", "b", "t"}));
        EXPECT_EQ(result.rows[0], (std::vector<Value>{Value::Integer(2147483647), Value::Integer(9007199254740993LL),
                                                      Value::Text("[001]北京总公司")}));
        EXPECT_EQ(result.rows[1],
                  (std::vector<Value>{Value::Integer(-2147483648LL), Value::Integer(-5), Value::Text("")}));
        EXPECT_EQ(result.rows[2], (std::vector<Value>{Value::Null(), Value::Null(), Value::Null()}));
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(server.batches(), (std::vector<std::string>{"SELECT v"}));
    }
}

TEST(FreeTdsLogin, EveryServerAgeRefusesAWrongPasswordAtOnceAndOnlyOnce) {
    for (const auto& age : kServerAges) {
        SCOPED_TRACE(age.name);
        FakeTdsServer server(Server(TdsBehaviour::RefuseLogin, age.newestVersion));
        const auto start = Clock::now();
        try {
            OpenSqlServerSession(SqlServerProps(server.dataSource(), "SA", "wrong"), kLoginTimeout);
            ADD_FAILURE() << "connected";
        } catch (const DbError& e) {
            EXPECT_EQ(e.description().rfind("Login failed for user 'SA'.", 0), 0u) << e.description();
            EXPECT_EQ(e.description().find("Timeout"), std::string::npos) << e.description();
            EXPECT_EQ(e.nativeCode(), 18456);
        }
        const long long ms = MillisecondsSince(start);
        ReportTime(std::string(age.name) + ", wrong password", ms);
        // Not a speed test: a refusal read in the wrong form waits out the whole login time-out.
        EXPECT_LT(ms, kLoginTimeout * 1000 / 2);
        // The login was sent once; a second try would count twice against a lock-out policy.
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(server.logins().size(), 1u);
    }
}

// The failure's text, and how long it took to come.
struct Failure {
    std::string description;
    long long ms = 0;
};

Failure FailureOf(const ConnectionProperties& p, int loginTimeout) {
    const auto start = Clock::now();
    Failure f;
    try {
        OpenSqlServerSession(p, loginTimeout);
        ADD_FAILURE() << "connected";
    } catch (const DbError& e) {
        f.description = e.description();
    }
    f.ms = MillisecondsSince(start);
    // A sanity bound, not a speed test: the failure comes within the login time-out.
    EXPECT_LT(f.ms, (loginTimeout + 10) * 1000LL);
    EXPECT_NE(f.description.find("Unable to connect"), std::string::npos) << f.description;
    EXPECT_NE(f.description.front(), '[') << f.description;
    return f;
}

TEST(FreeTdsLogin, PortWhereNothingListensFailsClearly) {
    const ClosedLoopbackPort closed;
    const Failure f = FailureOf(SqlServerProps("127.0.0.1," + std::to_string(closed.port()), "sa", "pw"), 15);
    ReportTime("nothing listening", f.ms);
    EXPECT_EQ(f.description.find("Timeout"), std::string::npos) << f.description;
}

TEST(FreeTdsLogin, ServerThatNeverAnswersFailsWithTheLoginTimeout) {
    const struct {
        const char* name;
        TdsBehaviour behaviour;
        std::size_t logins;
    } cases[] = {
        {"silent from the start", TdsBehaviour::SilentAtOnce, 0},
        {"silent after the pre-login", TdsBehaviour::SilentAtLogin, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTdsServer server(Server(c.behaviour));
        const Failure f = FailureOf(SqlServerProps(server.dataSource(), "sa", "pw"), 2);
        ReportTime(std::string("server ") + c.name + ", login time-out 2 s", f.ms);
        EXPECT_EQ(f.description.rfind("Timeout expired", 0), 0u) << f.description;
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(server.logins().size(), c.logins);
    }
}

}  // namespace
#endif  // FreeTDS is the driver on Linux only
