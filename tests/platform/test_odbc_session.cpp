// The ODBC session against the SQLite ODBC driver: the same code that talks to
// SQL Server through FreeTDS, on a database file made by the test.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <ostream>
#include <string>

#include "platform/db/db_error.h"
#include "platform/db/odbc/odbc_result.h"
#include "platform/db/odbc/odbc_session.h"
#include "platform/db/provider.h"
#include "platform/text/utf8_path.h"
#include "tests/support/temp_dir.h"

namespace quillan::db {
void PrintTo(const Value& v, std::ostream* os) {
    static const char* const kinds[] = {"Null", "Integer", "Real", "Text"};
    *os << kinds[static_cast<int>(v.kind())] << "(" << v.toText() << ")";
}
}  // namespace quillan::db

using quillan::db::DbError;
using quillan::db::ResultTable;
using quillan::db::Session;
using quillan::db::Value;
using quillan::db::odbc::OpenOdbcSession;

namespace {

// A database file as the driver names it. Under Wine the ODBC calls go on to
// the host's driver manager and driver, which take the host's form of a path;
// Wine tells it.
std::string DriverPath(const std::string& path) {
#ifdef _WIN32
    using ToHostPath = char*(__cdecl*)(const wchar_t*);
    const auto toHost = reinterpret_cast<ToHostPath>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (toHost) {
        if (char* host = toHost(quillan::text::PathFromUtf8(path).c_str())) {
            const std::string converted = host;
            HeapFree(GetProcessHeap(), 0, host);
            return converted;
        }
    }
#endif
    return path;
}

class OdbcSqliteSession : public ::testing::Test {
protected:
    std::unique_ptr<Session> open(const std::string& file = "test.db") {
        return OpenOdbcSession("DRIVER=SQLite3;Database=" + DriverPath(dir.file(file)), 15);
    }

    void SetUp() override {
        // The SQLite driver has no wide functions, so the driver manager converts
        // between UTF-16 and the locale's character set for it; FreeTDS takes
        // UTF-16 itself and needs no such setting. Windows' C runtime has no
        // such locale, and there the driver manager does the conversion itself.
#ifndef _WIN32
        ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
#endif
        session = open();
        session->execute("CREATE TABLE t (id INTEGER, amount REAL, price NUMERIC(10,2), name VARCHAR(50))", 30);
    }

    quillan::testsupport::TempDir dir{"quillan-odbc"};
    std::unique_ptr<Session> session;
};

TEST_F(OdbcSqliteSession, FetchesEveryRowAndColumnWithItsType) {
    session->execute("INSERT INTO t VALUES (1, 2.5, 10.25, 'first')", 30);
    session->execute("INSERT INTO t VALUES (2, -0.125, 3.5, 'second')", 30);
    session->execute("INSERT INTO t VALUES (3, NULL, NULL, NULL)", 30);

    const ResultTable r = session->execute("SELECT id, amount, price, name FROM t ORDER BY id", 30);
    ASSERT_TRUE(r.hasResultSet);
    EXPECT_EQ(r.columns, (std::vector<std::string>{"id", "amount", "price", "name"}));
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0],
              (std::vector<Value>{Value::Integer(1), Value::Real(2.5), Value::Real(10.25), Value::Text("first")}));
    EXPECT_EQ(r.rows[1],
              (std::vector<Value>{Value::Integer(2), Value::Real(-0.125), Value::Real(3.5), Value::Text("second")}));
    EXPECT_EQ(r.rows[2], (std::vector<Value>{Value::Integer(3), Value::Null(), Value::Null(), Value::Null()}));
}

TEST_F(OdbcSqliteSession, LargeIntegersStayExact) {
    session->execute("INSERT INTO t (id) VALUES (9007199254740993)", 30);
    const ResultTable r = session->execute("SELECT id FROM t", 30);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], Value::Integer(9007199254740993LL));
}

TEST_F(OdbcSqliteSession, EmptyResultSetIsStillAResultSet) {
    const ResultTable r = session->execute("SELECT id, name FROM t", 30);
    EXPECT_TRUE(r.hasResultSet);
    EXPECT_EQ(r.columns.size(), 2u);
    EXPECT_TRUE(r.rows.empty());
}

TEST_F(OdbcSqliteSession, StatementsWithoutRowsGiveNoResultSet) {
    EXPECT_FALSE(session->execute("INSERT INTO t (id) VALUES (1)", 30).hasResultSet);
    // An UPDATE that meets no row is a success (the driver answers SQL_NO_DATA).
    const ResultTable none = session->execute("UPDATE t SET name = 'x' WHERE id = 42", 30);
    EXPECT_FALSE(none.hasResultSet);
    EXPECT_FALSE(session->execute("DELETE FROM t WHERE id = 42", 30).hasResultSet);
    // The session is still usable afterwards.
    EXPECT_EQ(session->execute("SELECT COUNT(*) FROM t", 30).rows.size(), 1u);
}

TEST_F(OdbcSqliteSession, ChineseTextsGoBothWays) {
    const std::string name = "收发记录主子表(Rd)：修复成功！";
    session->execute("INSERT INTO t (id, name) VALUES (1, '" + name + "')", 30);
    const ResultTable r = session->execute("SELECT name FROM t WHERE name = '" + name + "'", 30);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], Value::Text(name));
}

TEST_F(OdbcSqliteSession, ChineseColumnNamesAndAliases) {
    const ResultTable r = session->execute("SELECT 1 AS \"单据编号\"", 30);
    ASSERT_EQ(r.columns.size(), 1u);
    EXPECT_EQ(r.columns[0], "单据编号");
}

TEST_F(OdbcSqliteSession, LongTextArrivesWhole) {
    // Several SQLGetData chunks long, with characters of one, two and three
    // UTF-8 bytes. (Characters outside the basic plane are covered by the
    // conversion tests: the driver manager passes only UCS-2 to this driver.)
    std::string text;
    while (text.size() < quillan::db::odbc::kGetDataChunkUnits * 8) text += "代垫费用单-xé";
    session->execute("INSERT INTO t (id, name) VALUES (1, '" + text + "')", 30);
    const ResultTable r = session->execute("SELECT name FROM t", 30);
    ASSERT_EQ(r.rows.size(), 1u);
    ASSERT_EQ(r.rows[0][0].kind(), Value::Kind::Text);
    EXPECT_EQ(r.rows[0][0].asText().size(), text.size());
    EXPECT_EQ(r.rows[0][0].asText(), text);
}

TEST_F(OdbcSqliteSession, ErrorsCarryTheDriversWords) {
    struct Case {
        const char* sql;
        const char* expectedPart;
    };
    for (const Case& c : {Case{"SELEC id FROM t", "syntax error"}, Case{"SELECT * FROM missing_table", "no such table"},
                          Case{"SELECT nope FROM t", "no such column"}}) {
        try {
            session->execute(c.sql, 30);
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const DbError& e) {
            EXPECT_NE(e.description().find(c.expectedPart), std::string::npos) << e.description();
            // Who passed the message on is left out.
            EXPECT_EQ(e.description().find("[unixODBC]"), std::string::npos) << e.description();
            EXPECT_NE(e.description().front(), '[') << e.description();
        }
    }
    // A failed statement leaves the session usable.
    EXPECT_TRUE(session->execute("SELECT id FROM t", 30).hasResultSet);
}

TEST_F(OdbcSqliteSession, InvalidUtf8IsRefusedBeforeItIsSent) {
    EXPECT_THROW(session->execute("SELECT '\xC3('", 30), DbError);
}

TEST_F(OdbcSqliteSession, TwoSessionsAtOnce) {
    auto other = open("other.db");
    other->execute("CREATE TABLE u (v VARCHAR(10))", 30);
    other->execute("INSERT INTO u VALUES ('其他')", 30);
    session->execute("INSERT INTO t (id, name) VALUES (7, '本')", 30);

    EXPECT_EQ(other->execute("SELECT v FROM u", 30).rows.at(0).at(0), Value::Text("其他"));
    EXPECT_EQ(session->execute("SELECT name FROM t", 30).rows.at(0).at(0), Value::Text("本"));
    EXPECT_THROW(session->execute("SELECT v FROM u", 30), DbError);

    // A second session on the same file sees what the first one wrote.
    auto same = open();
    EXPECT_EQ(same->execute("SELECT id FROM t", 30).rows.at(0).at(0), Value::Integer(7));
}

TEST(OdbcSession, UnknownDriverIsAClearError) {
    try {
        OpenOdbcSession("DRIVER={No Such Driver 42}", 5);
        FAIL() << "connected without a driver";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.description().empty());
        EXPECT_NE(e.description().front(), '[') << e.description();
        EXPECT_NE(e.description().find("No Such Driver 42"), std::string::npos) << e.description();
    }
}

}  // namespace
