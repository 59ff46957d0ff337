/*
 * Runs T-SQL text for one login on an in-memory SQLite connection, to which the catalog attaches
 * database files as statements need them. A call to execute arms the guard, parses the text,
 * translates it and steps the resulting SQLite statement into a ResultTable. The clock callback
 * and the T-SQL functions report through the session members timedOut_ and functionError_, which
 * must be looked at before SQLite's own error code. OpenLocalSession checks the login before it
 * builds a session and then sets the current database, which stands in wherever a statement names
 * none.
 */
#include <sqlite3.h>

#include <algorithm>
#include <chrono>

#include "platform/db/local/catalog.h"
#include "platform/db/local/local_server.h"
#include "platform/db/local/logins.h"
#include "platform/db/local/sql_errors.h"
#include "platform/db/local/sqlite_codegen.h"
#include "platform/db/local/tsql_functions.h"
#include "platform/db/local/tsql_parser.h"

namespace quillan::db::local {
namespace {

// How long a statement waits for a file that another process has locked.
constexpr int kBusyMilliseconds = 2000;
// Virtual machine steps between two looks at the clock.
constexpr int kProgressSteps = 1000;

struct StmtCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

class LocalSession final : public Session {
public:
    // A destructor does not run when its constructor throws, so the handle is closed by hand here.
    // The functions are given the address of functionError_, which therefore has to live as long
    // as the connection.
    explicit LocalSession(const std::string& directory) : db_(OpenMemory()), catalog_(db_, directory) {
        try {
            RegisterTsqlFunctions(db_, &functionError_);
        } catch (...) {
            sqlite3_close_v2(db_);
            throw;
        }
    }
    ~LocalSession() override { sqlite3_close_v2(db_); }
    // A copy would close the same handle twice, and the registered functions would still point
    // into the first object.
    LocalSession(const LocalSession&) = delete;
    LocalSession& operator=(const LocalSession&) = delete;

    // Translation runs under the guard as well, because it attaches files through the catalog and
    // can meet a lock there. beginStatement has to come before Translate, which does the attaching
    // for this statement.
    ResultTable execute(const std::string& sql, int timeoutSeconds) override {
        Guard guard(*this, timeoutSeconds);
        try {
            const Statement statement = ParseStatement(sql);
            catalog_.beginStatement();
            const Translation t = Translate(statement, catalog_, current_);
            return run(t, WrittenDatabase(statement));
        } catch (const DbError&) {
            // Once the deadline has passed, whatever error the interruption led to is replaced by
            // the time-out text.
            if (timedOut_) throw DbError("Query timeout expired");
            throw;
        }
    }

    // Keeps the name as the catalog returns it, not as the caller typed it. When attach throws,
    // the former current database stays. The 0 sets no deadline, so only the lock wait limits this
    // call.
    void setDefaultDatabase(const std::string& name) override {
        Guard guard(*this, 0);
        catalog_.beginStatement();
        current_ = catalog_.attach(name).name;
    }

    std::string defaultDatabase() const override { return current_; }

private:
    static sqlite3* OpenMemory() {
        sqlite3* db = nullptr;
        const int rc =
            sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite can hand back a handle even when opening fails, and it still has to be
            // closed; closing null does nothing.
            sqlite3_close_v2(db);
            throw DbError("The local server cannot start a session (SQLite error " + std::to_string(rc) + ").");
        }
        // SQLite silently lowers this to the limit it was built with, so the number is a request,
        // not a guarantee.
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 125);
        // The files come from outside: their schema may not call our functions.
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // Defensive mode makes SQLite refuse SQL that could damage a database file, such as direct
        // writes to the schema table.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        return db;
    }

    // Arms the command time-out and the lock wait for one call.
    struct Guard {
        Guard(LocalSession& s, int timeoutSeconds) : session(s) {
            // Both flags outlive a call, so a leftover from the previous statement would be
            // reported as the cause of this one's failure.
            s.functionError_ = {};
            s.timedOut_ = false;
            int busy = kBusyMilliseconds;
            if (timeoutSeconds > 0) {
                s.deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
                sqlite3_progress_handler(s.db_, kProgressSteps, &LocalSession::OnProgress, &s);
                // The lock wait never exceeds the time-out: with 1 second it is 1000 ms, with 30
                // seconds it stays at 2000 ms.
                busy = std::min<long long>(busy, timeoutSeconds * 1000LL);
            }
            sqlite3_busy_timeout(s.db_, busy);
        }
        // The handler holds a pointer to the session and an old deadline, so it must not stay
        // armed for a later call without a time-out.
        ~Guard() { sqlite3_progress_handler(session.db_, 0, nullptr, nullptr); }
        LocalSession& session;
    };

    // A result other than 0 makes SQLite stop the running statement; timedOut_ records that the
    // clock was the reason.
    static int OnProgress(void* p) {
        auto* s = static_cast<LocalSession*>(p);
        if (std::chrono::steady_clock::now() < s->deadline_) return 0;
        s->timedOut_ = true;
        return 1;
    }

    // The database an UPDATE or INSERT writes, lower-cased; empty for a query.
    std::string WrittenDatabase(const Statement& statement) const {
        if (const auto* u = std::get_if<UpdateStmt>(&statement))
            return LowerAscii(u->target.database.value_or(current_));
        if (const auto* i = std::get_if<InsertSelectStmt>(&statement))
            return LowerAscii(i->target.database.value_or(current_));
        return {};
    }

    // Why a statement failed. `stmt` is finalized first: the files are looked
    // at without the locks that the failed statement still held.
    DbError failure(int rc, Stmt& stmt, const std::string& written) const {
        // The time-out and the functions' own errors come first, since SQLite reports both only as
        // a general failure of the statement.
        if (timedOut_) return DbError("Query timeout expired");
        if (functionError_.number != 0) return DbError(functionError_.message, functionError_.number);
        const std::string detail = sqlite3_errmsg(db_);
        // The extended code tells a failed read from a failed write; the session
        // does not turn extended codes on, so ask for it before the reset clears it.
        const int extended = sqlite3_extended_errcode(db_);
        // Taken only when both codes share the low byte, so that they describe the same failure:
        // 266 & 0xff is 10, which refines a plain SQLITE_IOERR (10) into a failed read.
        if ((extended & 0xff) == (rc & 0xff)) rc = extended;
        stmt.reset();
        const std::vector<AttachedDatabase> used = catalog_.inUse();
        // Points into `used`, so that list must live until StatementFileError returns. Stays null
        // when no database in use matches `written`.
        const AttachedDatabase* target = nullptr;
        for (const AttachedDatabase& db : used)
            if (LowerAscii(db.name) == written) target = &db;
        return StatementFileError(rc, detail, used, target);
    }

    ResultTable run(const Translation& t, const std::string& written) {
        sqlite3_stmt* raw = nullptr;
        const int prc = sqlite3_prepare_v2(db_, t.sql.c_str(), static_cast<int>(t.sql.size()), &raw, nullptr);
        // Owns the statement before the result is checked, so each throw below finalizes it.
        Stmt stmt(raw);
        if (prc != SQLITE_OK) throw failure(prc, stmt, written);
        for (std::size_t i = 0; i < t.textParameters.size(); ++i) {
            const std::string& v = t.textParameters[i];
            // SQLITE_STATIC makes SQLite keep the pointer without copying. That holds because `t`
            // belongs to the caller and outlives `stmt`. Parameters count from 1:
            // textParameters[0] is ?1.
            sqlite3_bind_text(raw, static_cast<int>(i + 1), v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        }
        ResultTable result;
        result.hasResultSet = t.hasResultSet;
        // The names come from the translation, because SQLite would invent names for expressions
        // that have none here.
        if (t.hasResultSet) result.columns = t.columns;
        const int n = sqlite3_column_count(raw);
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            std::vector<Value> row;
            row.reserve(n);
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(raw, i)) {
                    case SQLITE_INTEGER:
                        row.push_back(Value::Integer(sqlite3_column_int64(raw, i)));
                        break;
                    case SQLITE_FLOAT:
                        row.push_back(Value::Real(sqlite3_column_double(raw, i)));
                        break;
                    case SQLITE_NULL:
                        row.push_back(Value::Null());
                        break;
                    default: {
                        // The text must be fetched before its byte count, as fetching may convert
                        // the value. Taking the count from SQLite keeps embedded NUL characters.
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
                        row.push_back(Value::Text(
                            std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(raw, i)))));
                    }
                }
            }
            result.rows.push_back(std::move(row));
        }
        // Rows read before a failure are dropped with `result`; the caller gets either the full
        // table or an exception.
        if (rc != SQLITE_DONE) throw failure(rc, stmt, written);
        return result;
    }

    // Declared before catalog_, since members are initialised in this order and the catalog is
    // built from the handle.
    sqlite3* db_;
    FunctionError functionError_;
    Catalog catalog_;
    std::string current_;
    // Read only by OnProgress, which is installed only after a deadline has been set.
    std::chrono::steady_clock::time_point deadline_{};
    bool timedOut_ = false;
};

}  // namespace

std::unique_ptr<Session> OpenLocalSession(const std::string& directory, const std::string& user,
                                          const std::string& password, const std::string& initialCatalog) {
    VerifyLogin(directory, user, password);
    auto session = std::make_unique<LocalSession>(directory);
    // An empty initial catalog selects master. A name that cannot be attached makes the whole
    // opening fail, and the session is destroyed with the exception.
    session->setDefaultDatabase(initialCatalog.empty() ? "master" : initialCatalog);
    return session;
}

}  // namespace quillan::db::local
