/*
 * Attaches a session's database files to one SQLite connection when a statement names them, and
 * answers table look-ups from a cache kept per database. attach marks a name as in use and, when
 * SQLite's limit is reached, first detaches the entry used longest ago that the statement does not
 * need. findTable compares the schema version once per statement and drops the cached tables when
 * it has changed. Both depend on beginStatement being called before each statement: it empties the
 * in-use set and advances the counter that makes the version be read again.
 */
#include "platform/db/local/catalog.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "platform/db/local/local_server.h"
#include "platform/db/local/sql_errors.h"
#include "platform/text/utf8_path.h"

namespace quillan::db::local {
namespace {

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

Stmt Prepare(sqlite3* db, const std::string& sql, const std::string& databases) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    // Owned before the result is checked, so that the throw below cannot leak a statement.
    Stmt stmt(raw);
    if (rc != SQLITE_OK) throw SqliteError(db, rc, databases);
    return stmt;
}

// The order of the tests matters, as in SQLite's own affinity rules: "FLOATING POINT" contains
// "int" (in "point") and so gives Int, not Real. A declaration that matches nothing, such as
// "DECIMAL" or an empty one, gives Unknown.
SqlType TypeOfDeclaration(std::string decl) {
    decl = LowerAscii(std::move(decl));
    if (decl.find("int") != std::string::npos) return SqlType::Int;
    if (decl.find("char") != std::string::npos || decl.find("clob") != std::string::npos ||
        decl.find("text") != std::string::npos)
        return SqlType::Text;
    if (decl.find("real") != std::string::npos || decl.find("floa") != std::string::npos ||
        decl.find("doub") != std::string::npos)
        return SqlType::Real;
    return SqlType::Unknown;
}

// For identifiers, which SQL cannot take as bound parameters. An inner quote is doubled, so a"b
// becomes "a""b".
std::string Quoted(const std::string& id) {
    std::string r = "\"";
    for (char c : id) r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

}  // namespace

std::string SqliteFileUri(const std::string& path, const char* mode) {
    // The UTF-8 text as a path, with '/' wherever the system separates names.
    const std::filesystem::path native(std::u8string(path.begin(), path.end()));
    const std::u8string generic = native.generic_u8string();
    std::string uri = "file:";
    // An empty authority in front of an absolute path, so that a path that
    // begins with "//" stays a path; a drive ("C:", Windows only) gets the
    // '/' in front that a URI path needs.
    const bool absolute = !generic.empty() && generic[0] == u8'/';
    const bool drive = !absolute && native.has_root_name();
    if (absolute)
        uri += "//";
    else if (drive)
        uri += "///";
    static const char* hex = "0123456789ABCDEF";
    for (const char8_t u : generic) {
        const auto c = static_cast<unsigned char>(u);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '.' || c == '_' || c == '~' || (drive && c == ':');
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            // Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: é
            // (C3 A9) is written %C3%A9.
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?mode=" + mode;
}

// Changes A to Z only, whatever the locale, and leaves the bytes of other UTF-8 characters alone.
// Names that differ in the case of a non-ASCII letter therefore stay different keys.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// The pointer leads into `columns` and is valid only while this TableInfo lives unchanged; null
// means there is no such column.
const ColumnInfo* TableInfo::find(const std::string& column) const {
    const std::string wanted = LowerAscii(column);
    for (const ColumnInfo& c : columns)
        if (LowerAscii(c.name) == wanted) return &c;
    return nullptr;
}

Catalog::Catalog(sqlite3* db, std::string directory) : db_(db), directory_(std::move(directory)) {}

void Catalog::detachOneUnused() {
    // end() stands for "none found yet"; if it is still there after the loop, the current
    // statement needs every attached database.
    auto victim = attached_.end();
    for (auto it = attached_.begin(); it != attached_.end(); ++it) {
        if (inUse_.count(it->first)) continue;
        if (victim == attached_.end() || it->second.lastUse < victim->second.lastUse) victim = it;
    }
    if (victim == attached_.end())
        throw DbError("The statement uses more databases than the local server can open at once.");
    victim->second.schemaVersion.reset();  // no statement may hold it
    const std::string sql = "DETACH DATABASE " + Quoted(victim->second.db.alias);
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(db_, rc, "database '" + victim->second.db.name + "'");
    // Erased only once DETACH has succeeded. After a failure the entry still matches the
    // connection, and its version statement is prepared again when next needed.
    attached_.erase(victim);
}

// The reference points into a map node, so attaching other databases does not move it. It stays
// valid for the current statement, because a database in use is never chosen for detaching.
const AttachedDatabase& Catalog::attach(const std::string& name) {
    const std::string key = LowerAscii(name);
    inUse_.insert(key);
    if (auto it = attached_.find(key); it != attached_.end()) {
        it->second.lastUse = ++clock_;
        return it->second.db;
    }
    const std::optional<std::string> file = FindDatabaseFile(directory_, name);
    if (!file) throw NoDatabaseError(name);
    // A limit of -1 only asks for the current value and changes nothing.
    if (static_cast<int>(attached_.size()) >= sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, -1)) detachOneUnused();

    Entry entry;
    // Taken from the file and not from the request, so messages show the name as the file spells
    // it.
    entry.db.name = text::PathToUtf8(text::PathFromUtf8(*file).stem());
    // Numbers are not reused, even after a detach or a failed attach, so an alias never comes to
    // mean a second database within this catalogue.
    entry.db.alias = "db" + std::to_string(nextAlias_++);
    entry.db.file = *file;
    const std::string label = "database '" + entry.db.name + "'";
    {
        Stmt stmt = Prepare(db_, "ATTACH DATABASE ?1 AS " + Quoted(entry.db.alias), label);
        // mode=rw: ATTACH would otherwise create a file that vanished meanwhile.
        const std::string uri = SqliteFileUri(*file, "rw");
        sqlite3_bind_text(stmt.get(), 1, uri.c_str(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt.get());
        if (rc != SQLITE_DONE) throw SqliteError(db_, rc, label);
    }
    // Reading the schema now tells a locked, damaged or foreign file at once,
    // with the database's name, instead of in the middle of a statement.
    try {
        Stmt check = Prepare(db_, "SELECT count(*) FROM " + Quoted(entry.db.alias) + ".sqlite_schema", label);
        const int rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) throw SqliteError(db_, rc, label);
    } catch (...) {
        // The check statement was finalized when the try block was left, so it no longer holds the
        // database. The result of DETACH is ignored so that the first error reaches the caller.
        const std::string sql = "DETACH DATABASE " + Quoted(entry.db.alias);
        sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        throw;
    }
    // Only a database that passed the check is recorded; a failed one is tried afresh at the next
    // request.
    entry.lastUse = ++clock_;
    return attached_.emplace(key, std::move(entry)).first->second.db;
}

std::vector<AttachedDatabase> Catalog::inUse() const {
    std::vector<AttachedDatabase> out;
    // A name is marked before it is attached, so one whose attach failed may be in the set without
    // an entry; it is skipped here.
    for (const std::string& key : inUse_)
        if (auto it = attached_.find(key); it != attached_.end()) out.push_back(it->second.db);
    return out;
}

void Catalog::StatementCloser::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

void Catalog::checkSchemaVersion(Entry& entry) {
    // statement_ starts at 1 and checkedIn at 0, so a new entry is checked at its first look-up.
    if (entry.checkedIn == statement_) return;
    const std::string label = "database '" + entry.db.name + "'";
    // Prepared once and then reset after each use, since it runs again for every statement that
    // looks up a table here.
    if (!entry.schemaVersion)
        entry.schemaVersion.reset(
            Prepare(db_, "PRAGMA " + Quoted(entry.db.alias) + ".schema_version", label).release());
    sqlite3_stmt* stmt = entry.schemaVersion.get();
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        // The message is copied before the reset, which is another call on the same connection and
        // might replace it.
        const DbError error = SqliteError(db_, rc, label);
        sqlite3_reset(stmt);
        throw error;
    }
    const std::int64_t version = sqlite3_column_int64(stmt, 0);
    // Without the reset the statement would stay on its row and keep its read of the file open.
    sqlite3_reset(stmt);
    // An empty version differs from any number, so the first check stores one too.
    if (entry.version != version) {
        entry.tables.clear();
        entry.version = version;
    }
    entry.checkedIn = statement_;
}

std::optional<TableInfo> Catalog::findTable(const AttachedDatabase& db, const std::string& table) {
    for (auto& [name, entry] : attached_) {
        // The map is keyed by name, but the alias is what identifies the attachment, so the
        // entries are searched for it.
        if (entry.db.alias != db.alias) continue;
        checkSchemaVersion(entry);
        // SQLite's table names are unique without regard to ASCII case, as the look-up compares them.
        const std::string key = LowerAscii(table);
        if (const auto it = entry.tables.find(key); it != entry.tables.end()) return it->second;
        std::optional<TableInfo> info = readTable(db, table);
        if (info) entry.tables.emplace(key, *info);  // a missing name is an error: nothing to speed up
        return info;
    }
    return readTable(db, table);  // not attached through this catalogue: nothing to keep
}

std::optional<TableInfo> Catalog::readTable(const AttachedDatabase& db, const std::string& table) {
    const std::string label = "database '" + db.name + "'";
    TableInfo info;
    {
        // The alias is an identifier and must be quoted into the text; the table name is only a
        // value here and is bound.
        Stmt stmt = Prepare(db_,
                            "SELECT name FROM " + Quoted(db.alias) +
                                ".sqlite_schema WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE "
                                "ORDER BY name = ?1 DESC LIMIT 1",
                            label);
        sqlite3_bind_text(stmt.get(), 1, table.c_str(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE) return std::nullopt;
        if (rc != SQLITE_ROW) throw SqliteError(db_, rc, label);
        info.name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    }
    Stmt cols = Prepare(db_, "SELECT name, type FROM pragma_table_info(?1, ?2) ORDER BY cid", label);
    sqlite3_bind_text(cols.get(), 1, info.name.c_str(), static_cast<int>(info.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(cols.get(), 2, db.alias.c_str(), static_cast<int>(db.alias.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(cols.get())) == SQLITE_ROW) {
        ColumnInfo c;
        c.name = reinterpret_cast<const char*>(sqlite3_column_text(cols.get(), 0));
        const auto* decl = sqlite3_column_text(cols.get(), 1);
        c.type = TypeOfDeclaration(decl ? reinterpret_cast<const char*>(decl) : "");
        info.columns.push_back(std::move(c));
    }
    // The loop also ends on an error; without this test findTable would cache a column list cut
    // short.
    if (rc != SQLITE_DONE) throw SqliteError(db_, rc, label);
    return info;
}

}  // namespace quillan::db::local
