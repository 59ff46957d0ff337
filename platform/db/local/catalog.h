#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/db/db_error.h"
#include "platform/db/local/file_errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quillan::db::local {

// The type SQLite's affinity rules give a declared column type.
enum class SqlType { Unknown, Int, Real, Text };

struct ColumnInfo {
    std::string name;  // as the table stores it
    SqlType type = SqlType::Unknown;
};

struct TableInfo {
    std::string name;  // as the database stores it
    std::vector<ColumnInfo> columns;
    const ColumnInfo* find(const std::string& column) const;  // case-insensitive
};

struct AttachedDatabase {
    std::string name;   // as its file is named, e.g. ZXSYSTEM
    std::string alias;  // schema name inside the session's connection
    std::string file;   // its SQLite file
};

// The databases of one session's directory, attached to its connection on
// demand. SQLite attaches only a few files at once, so the least recently
// used ones that the current statement does not need are detached.
class Catalog {
public:
    Catalog(sqlite3* db, std::string directory);

    // Forgets which databases the previous statement used.
    void beginStatement() {
        inUse_.clear();
        ++statement_;
    }

    // The database `name` (compared case-insensitively), attached. Throws
    // 911 when it does not exist, and a clear error when its file is locked,
    // damaged or no database at all.
    const AttachedDatabase& attach(const std::string& name);

    // The databases the current statement has attached so far.
    std::vector<AttachedDatabase> inUse() const;

    // The table of `db` named `table` (case-insensitively), if there is one.
    // What a database holds is kept until its schema version changes: read
    // once per statement, since another program may change the file.
    std::optional<TableInfo> findTable(const AttachedDatabase& db, const std::string& table);

private:
    struct StatementCloser {
        void operator()(sqlite3_stmt* s) const;
    };
    struct Entry {
        AttachedDatabase db;
        std::uint64_t lastUse = 0;
        std::unique_ptr<sqlite3_stmt, StatementCloser> schemaVersion;  // PRAGMA <alias>.schema_version
        std::optional<std::int64_t> version;                           // that `tables` were read at
        std::uint64_t checkedIn = 0;                                   // the statement that read it
        std::map<std::string, TableInfo> tables;                       // by lower-cased name
    };
    void detachOneUnused();
    void checkSchemaVersion(Entry& entry);
    std::optional<TableInfo> readTable(const AttachedDatabase& db, const std::string& table);

    sqlite3* db_;
    std::string directory_;
    std::map<std::string, Entry> attached_;  // by lower-cased name
    std::set<std::string> inUse_;
    std::uint64_t clock_ = 0;
    std::uint64_t statement_ = 1;
    int nextAlias_ = 1;
};

// The SQLite URI of a file (mode "ro", "rw" or "rwc"): every character of
// the path but letters, digits and "/-._~" is percent-encoded, so that none
// of it ("%", "?", "#", a leading "//") is read as URI syntax.
std::string SqliteFileUri(const std::string& path, const char* mode);

std::string LowerAscii(std::string s);

}  // namespace quillan::db::local
