/*
 * Builds a small local server in a temporary directory, with one SQLite file per database, and
 * gives tests two ways into it. RawDb creates and inspects the files directly, while statements
 * under test go through a Session that is opened on first use. Fixture constructors run before
 * that, so a derived fixture can add tables before the server touches the files. Small helpers
 * make and print values for the expectations.
 */
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/db/db_error.h"
#include "platform/db/local/local_server.h"
#include "platform/db/provider.h"
#include "tests/support/temp_dir.h"

namespace quillan::db::local::testing {

// Runs statements straight through SQLite, to build and inspect the files.
class RawDb {
public:
    explicit RawDb(const std::string& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + file);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    // Copying is barred because two owners would close the same handle twice.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // SQLite allocates the message, so it is copied before it is freed; the pointer can
            // also be null.
            std::string message = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(message + " in " + sql);
        }
    }
    // The first column of every row, as text ("NULL" for NULL).
    std::vector<std::string> column(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        std::vector<std::string> out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The pointer is null for an SQL NULL and holds only until the next step, so the text
            // is copied at once.
            const auto* t = sqlite3_column_text(stmt, 0);
            out.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        sqlite3_finalize(stmt);
        return out;
    }
    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A local server with login SA, ZXSYSTEM (accounts 001 and 002, periods,
// identity rows) and the data database ZXDATA_001_2010.
class LocalServerTest : public ::testing::Test {
protected:
    // The quote and the semicolon make this password usable in a connection string only when it is
    // quoted.
    static constexpr const char* kPassword = "Pa'ss;word";

    LocalServerTest() {
        CreateLogin(dir.path(), "SA", kPassword, HashStrength::Fast);
        RawDb sys(file("ZXSYSTEM"));
        // The periods repeat and the accounts stand in descending order, so a sorted or distinct
        // result differs from the raw rows.
        sys.exec(
            "CREATE TABLE ZA_IDENTITY (cAcc_ID TEXT, cVouchType TEXT, iFatherId INTEGER, iChildId INTEGER);"
            "INSERT INTO ZA_IDENTITY VALUES ('001','RD',120,340), ('001','BILLVOUCH',5,6), ('002','RD',9,9);"
            "CREATE TABLE ZA_ACCOUNT (CACC_ID TEXT, CACC_NAME TEXT);"
            "INSERT INTO ZA_ACCOUNT VALUES ('002','第二账套'), ('001','演示账套');"
            "CREATE TABLE ZA_period (cAcc_ID TEXT, iYear INTEGER);"
            "INSERT INTO ZA_period VALUES ('001',2010),('001',2009),('001',2010),('001',2009),('002',2011);");
        RawDb data(file("ZXDATA_001_2010"));
        // The largest id, 2000000100, does not have the largest last seven digits; those belong to
        // 1000000123. A NULL id and the empty table cover the cases where isnull matters.
        data.exec(
            "CREATE TABLE RDRECORD (ID INTEGER, cCode TEXT);"
            "INSERT INTO RDRECORD VALUES (1000000123,'a'), (1000000045,'b'), (NULL,'c'), (2000000100,'d');"
            "CREATE TABLE RDRECORDS (AUTOID INTEGER, ID INTEGER);"
            "INSERT INTO RDRECORDS VALUES (1000000350,1000000123), (1000000349,1000000123);"
            "CREATE TABLE Ap_CloseBill (cCancelNo TEXT);"
            "INSERT INTO Ap_CloseBill VALUES ('XJ0000012'), ('XJ0000007'), (NULL), ('XJ1230000009');"
            "CREATE TABLE EMPTY_T (ID INTEGER);");
    }

    std::string file(const std::string& db) const { return dir.file(db + ".db"); }

    // Later calls share the one session with its default database. A test that locks or damages a
    // file before the first call therefore affects the opening too.
    Session& session() {
        if (!session_) session_ = OpenLocalSession(dir.path(), "SA", kPassword, "master");
        return *session_;
    }

    ResultTable query(const std::string& sql, int timeout = 0) { return session().execute(sql, timeout); }

    // The single value of a one-row, one-column SELECT.
    Value scalar(const std::string& sql) {
        const ResultTable t = query(sql);
        EXPECT_EQ(t.rows.size(), 1u) << sql;
        EXPECT_EQ(t.columns.size(), 1u) << sql;
        // EXPECT records a mismatch but goes on, so this check keeps the access below inside the
        // table.
        if (t.rows.size() != 1 || t.rows[0].size() != 1) return Value::Text("<no single value>");
        return t.rows[0][0];
    }

    // The error a statement raises; fails the test when it raises none.
    std::optional<DbError> errorOf(const std::string& sql, int timeout = 0) {
        // Only DbError counts as the expected failure; another exception passes through and fails
        // the test.
        try {
            query(sql, timeout);
        } catch (const DbError& e) {
            return e;
        }
        ADD_FAILURE() << "no error from: " << sql;
        return std::nullopt;
    }

    // Bypasses the session and gives rows such as 001|RD|120|340. Without ifnull, one NULL number
    // would turn the whole joined text into NULL.
    std::vector<std::string> identityRows() {
        RawDb sys(file("ZXSYSTEM"));
        return sys.column(
            "SELECT cAcc_ID||'|'||cVouchType||'|'||ifnull(iFatherId,'NULL')||'|'||ifnull(iChildId,'NULL') "
            "FROM ZA_IDENTITY ORDER BY rowid");
    }

    // Declared before session_, so it is destroyed after it: the session ends while its directory
    // object still exists.
    testsupport::TempDir dir{"quillan-local"};
    std::unique_ptr<Session> session_;
};

inline Value Int(std::int64_t v) { return Value::Integer(v); }
inline Value Text(std::string v) { return Value::Text(std::move(v)); }
inline Value Null() { return Value::Null(); }

inline std::string Show(const Value& v) {
    // There is no default label, which lets the compiler warn when a kind is added. The kind is
    // part of the text, so int 5 and text '5' look different in a failure.
    switch (v.kind()) {
        case Value::Kind::Null:
            return "NULL";
        case Value::Kind::Integer:
            return "int " + std::to_string(v.asInteger());
        case Value::Kind::Real:
            return "real " + std::to_string(v.asReal());
        case Value::Kind::Text:
            return "text '" + v.asText() + "'";
    }
    return "?";
}

}  // namespace quillan::db::local::testing
