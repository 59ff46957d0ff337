/*
 * Writes the SQLite files of an ERP server directory. Db owns a connection and Stmt a prepared
 * statement on it; functions that touch tables open a Db of their own, so no connection or
 * transaction spans two calls. CatalogueTables folds the voucher catalogue into table specs, which
 * CreateDataDatabaseNamed turns into CREATE statements. The account, period and identity functions
 * need the tables made by CreateSystemDatabase, and the row functions need those of a data
 * database. When a step throws inside a transaction, closing the Db rolls it back.
 */
#include "tools/erp_schema/erp_schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/identity_sql.h"
#include "engine/vouch_type_catalogue.h"

namespace quillan::erp {
namespace {

// std::tolower is undefined for negative values, so bytes of non-ASCII names go through unsigned
// char.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// SQLite matches table and column names without regard to ASCII case, so two spellings must count
// as one name here too.
bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// An SQLite identifier in double quotes, so that any test name is taken literally.
std::string Ident(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        // A quote inside the name is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Owns one connection for its lifetime; closing it rolls back a transaction that was not
// committed.
class Db {
public:
    Db(const std::string& dir, const std::string& name) : path_(db::local::DatabaseFilePath(dir, name)) {
        // A missing database file is created, so a wrong name is not reported here but by the
        // first statement that misses its table.
        if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            // SQLite hands out a handle even when opening fails, unless memory ran out. The
            // message is copied before the handle goes, and the handle is closed here because the
            // destructor does not run when a constructor throws.
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path_ + ": " + msg);
        }
        // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Db() { sqlite3_close(db_); }
    // A copy would close the same handle twice.
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(const std::string& sql) {
        char* err = nullptr;
        // Runs all statements in the string in order and stops at the first that fails; what ran
        // before stays unless a transaction encloses it.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw std::runtime_error(path_ + ": " + msg + " [" + sql + "]");
        }
    }

    sqlite3* handle() const { return db_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

// Holds a reference to its Db and must be destroyed first, since sqlite3_close refuses a
// connection with live statements. Declaring the Stmt after the Db ensures that, also while an
// exception unwinds.
class Stmt {
public:
    Stmt(Db& db, const std::string& sql) : db_(db) {
        // A failed prepare leaves st_ null, so throwing from the constructor leaks nothing.
        if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) fail("prepare [" + sql + "]");
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Parameters count from 1, while the columns read by text() and integer() count from 0.
    void bind(int i, const db::Value& v) {
        int rc = SQLITE_OK;
        switch (v.kind()) {
            case db::Value::Kind::Null:
                rc = sqlite3_bind_null(st_, i);
                break;
            case db::Value::Kind::Integer:
                rc = sqlite3_bind_int64(st_, i, v.asInteger());
                break;
            case db::Value::Kind::Real:
                rc = sqlite3_bind_double(st_, i, v.asReal());
                break;
            case db::Value::Kind::Text:
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value need not outlive this
                // call. The explicit length keeps text with embedded zero bytes whole.
                rc =
                    sqlite3_bind_text(st_, i, v.asText().data(), static_cast<int>(v.asText().size()), SQLITE_TRANSIENT);
                break;
        }
        if (rc != SQLITE_OK) fail("bind");
    }
    // Steps once; true while a row is there.
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail("step");
        return false;
    }
    // Runs to the end, discarding rows, then makes the statement ready for the next set of values.
    // Cleared parameters read as NULL, so nothing carries over from the previous row.
    void run() {
        while (step()) {
        }
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    std::optional<std::string> text(int col) const {
        // Keeps NULL apart from an empty string. The text is fetched before its length because
        // fetching may convert the value, which changes the byte count.
        if (sqlite3_column_type(st_, col) == SQLITE_NULL) return std::nullopt;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        return std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_, col)));
    }
    std::optional<std::int64_t> integer(int col) const {
        // SQLite would return 0 for NULL; the test keeps the two apart.
        if (sqlite3_column_type(st_, col) == SQLITE_NULL) return std::nullopt;
        return sqlite3_column_int64(st_, col);
    }

private:
    // Reads the connection's latest error, so it must be called before anything else uses that
    // connection.
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error(db_.path() + ": " + what + ": " + sqlite3_errmsg(db_.handle()));
    }
    Db& db_;
    sqlite3_stmt* st_ = nullptr;
};

db::Value Opt(const std::optional<std::string>& v) { return v ? db::Value::Text(*v) : db::Value::Null(); }
db::Value Opt(const std::optional<std::int64_t>& v) { return v ? db::Value::Integer(*v) : db::Value::Null(); }

// Adds the column to the table's spec, creating the spec on first sight. For names that differ
// only in case, the first spelling and type win.
void AddColumn(std::vector<TableSpec>& tables, const std::string& table, const std::string& column,
               const std::string& type) {
    auto t = std::find_if(tables.begin(), tables.end(), [&](const TableSpec& s) { return SameName(s.name, table); });
    if (t == tables.end()) {
        tables.push_back({table, {}});
        // push_back may have moved the elements, so the iterator is taken afresh.
        t = tables.end() - 1;
    }
    const bool known =
        std::any_of(t->columns.begin(), t->columns.end(), [&](const auto& c) { return SameName(c.first, column); });
    if (!known) t->columns.emplace_back(column, type);
}

}  // namespace

// Catalogue entries that share a table share one TableSpec: Ap_CloseBill gets both iID and
// cCancelNo, which the sample server fills side by side.
std::vector<TableSpec> CatalogueTables() {
    std::vector<TableSpec> tables;
    for (const VouchTypeInfo& e : VouchTypeCatalogue()) {
        // The cash-settlement number is text with a two-character prefix; every other id is a number.
        const bool textId = identity_sql::IsXjType(e.vouchType);
        AddColumn(tables, e.mainTable, e.mainIdColumn, textId ? "TEXT" : "INTEGER");
        // An empty detail table marks a type that has only a header.
        if (!e.detailTable.empty()) AddColumn(tables, e.detailTable, e.detailIdColumn, "INTEGER");
    }
    return tables;
}

// Account "001" and year 2024 give ZXDATA_001_2024; the account id is used as it stands, without
// padding.
std::string DataDatabaseName(const std::string& accId, int year) {
    return "ZXDATA_" + accId + "_" + std::to_string(year);
}

void CreateServer(const std::string& dir, const std::string& saPassword, db::local::HashStrength strength) {
    db::local::CreateLogin(dir, "SA", saPassword, strength);
}

void CreateSystemDatabase(const std::string& dir) {
    Db db(dir, "ZXSYSTEM");
    // The tables have no keys or NOT NULL, which is what lets InsertIdentityRow store duplicates
    // and NULLs.
    db.exec(
        "CREATE TABLE IF NOT EXISTS ZA_ACCOUNT (CACC_ID TEXT, CACC_NAME TEXT);"
        "CREATE TABLE IF NOT EXISTS ZA_period (cAcc_ID TEXT, iYear INTEGER, iPeriod INTEGER);"
        "CREATE TABLE IF NOT EXISTS ZA_IDENTITY (cAcc_ID TEXT, cVouchType TEXT, iFatherId INTEGER, iChildId INTEGER);");
}

// A plain insert: calling it twice with the same id leaves two rows.
void AddAccount(const std::string& dir, const std::string& accId, const std::string& accName) {
    Db db(dir, "ZXSYSTEM");
    Stmt st(db, "INSERT INTO ZA_ACCOUNT VALUES (?, ?)");
    st.bind(1, db::Value::Text(accId));
    st.bind(2, db::Value::Text(accName));
    st.run();
}

void AddPeriod(const std::string& dir, const std::string& accId, int year, int period) {
    Db db(dir, "ZXSYSTEM");
    Stmt st(db, "INSERT INTO ZA_period VALUES (?, ?, ?)");
    st.bind(1, db::Value::Text(accId));
    st.bind(2, db::Value::Integer(year));
    st.bind(3, db::Value::Integer(period));
    st.run();
}

void SetIdentity(const std::string& dir, const std::string& accId, const std::string& vouchType, std::int64_t fatherId,
                 std::int64_t childId) {
    Db db(dir, "ZXSYSTEM");
    // Delete and insert form one transaction, so a failed insert leaves the old counters in place.
    db.exec("BEGIN");
    {
        // "=" does not match NULL, so rows whose account or type is NULL survive the replacement.
        Stmt del(db, "DELETE FROM ZA_IDENTITY WHERE cAcc_ID = ? AND cVouchType = ?");
        del.bind(1, db::Value::Text(accId));
        del.bind(2, db::Value::Text(vouchType));
        del.run();
        Stmt ins(db, "INSERT INTO ZA_IDENTITY VALUES (?, ?, ?, ?)");
        ins.bind(1, db::Value::Text(accId));
        ins.bind(2, db::Value::Text(vouchType));
        ins.bind(3, db::Value::Integer(fatherId));
        ins.bind(4, db::Value::Integer(childId));
        ins.run();
    }
    db.exec("COMMIT");
}

void InsertIdentityRow(const std::string& dir, const IdentityRow& row) {
    Db db(dir, "ZXSYSTEM");
    Stmt st(db, "INSERT INTO ZA_IDENTITY VALUES (?, ?, ?, ?)");
    st.bind(1, Opt(row.accId));
    st.bind(2, Opt(row.vouchType));
    st.bind(3, Opt(row.fatherId));
    st.bind(4, Opt(row.childId));
    st.run();
}

std::vector<IdentityRow> ReadIdentityRows(const std::string& dir, const std::optional<std::string>& accId,
                                          const std::optional<std::string>& vouchType) {
    Db db(dir, "ZXSYSTEM");
    // WHERE 1 is true for every row and lets either filter be appended with AND.
    std::string sql = "SELECT cAcc_ID, cVouchType, iFatherId, iChildId FROM ZA_IDENTITY WHERE 1";
    if (accId) sql += " AND cAcc_ID = ?1";
    // The explicit number keeps the type at parameter 2 even when no account filter is present.
    if (vouchType) sql += " AND cVouchType = ?2";
    sql += " ORDER BY rowid";
    Stmt st(db, sql);
    if (accId) st.bind(1, db::Value::Text(*accId));
    if (vouchType) st.bind(2, db::Value::Text(*vouchType));
    std::vector<IdentityRow> rows;
    while (st.step()) rows.push_back({st.text(0), st.text(1), st.integer(2), st.integer(3)});
    return rows;
}

std::string CreateDataDatabase(const std::string& dir, const std::string& accId, int year) {
    const std::string name = DataDatabaseName(accId, year);
    CreateDataDatabaseNamed(dir, name);
    return name;
}

void CreateDataDatabaseNamed(const std::string& dir, const std::string& dbName) {
    Db db(dir, dbName);
    // All tables are created in one transaction: if one fails, none of the new ones remain. A
    // table that already exists keeps its columns and rows.
    std::string sql = "BEGIN;";
    for (const TableSpec& t : CatalogueTables()) {
        sql += "CREATE TABLE IF NOT EXISTS " + Ident(t.name) + " (";
        for (size_t i = 0; i < t.columns.size(); ++i) {
            if (i) sql += ", ";
            sql += Ident(t.columns[i].first) + " " + t.columns[i].second;
        }
        sql += ");";
    }
    db.exec(sql + "COMMIT;");
}

void InsertIds(const std::string& dir, const std::string& dbName, const std::string& table, const std::string& column,
               const std::vector<db::Value>& values) {
    std::vector<std::vector<db::Value>> rows;
    rows.reserve(values.size());
    for (const db::Value& v : values) rows.push_back({v});
    InsertRows(dir, dbName, table, {column}, rows);
}

void InsertRows(const std::string& dir, const std::string& dbName, const std::string& table,
                const std::vector<std::string>& columns, const std::vector<std::vector<db::Value>>& rows) {
    // Tested before the Db is opened, so a bad call does not create a database file.
    if (columns.empty()) throw std::runtime_error("InsertRows: no columns");
    Db db(dir, dbName);
    std::string sql = "INSERT INTO " + Ident(table) + " (";
    std::string marks;
    for (size_t i = 0; i < columns.size(); ++i) {
        // Columns a and b of table t give INSERT INTO "t" ("a", "b") VALUES (?, ?).
        sql += (i ? ", " : "") + Ident(columns[i]);
        marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    // One transaction for all rows saves a commit per row, and a row of the wrong width undoes the
    // rows before it.
    db.exec("BEGIN");
    {
        Stmt st(db, sql);
        for (const auto& row : rows) {
            if (row.size() != columns.size()) throw std::runtime_error("InsertRows: row width differs from columns");
            for (size_t i = 0; i < row.size(); ++i) st.bind(static_cast<int>(i) + 1, row[i]);
            st.run();
        }
    }
    db.exec("COMMIT");
}

void ClearTable(const std::string& dir, const std::string& dbName, const std::string& table) {
    Db db(dir, dbName);
    // The table itself stays, so InsertRows can fill it again.
    db.exec("DELETE FROM " + Ident(table));
}

void DropTable(const std::string& dir, const std::string& dbName, const std::string& table) {
    Db db(dir, dbName);
    // Without IF EXISTS, dropping a table that is not there throws.
    db.exec("DROP TABLE " + Ident(table));
}

}  // namespace quillan::erp
