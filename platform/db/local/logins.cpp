/*
 * Keeps the logins of a local server in a table of master.db and checks passwords against the
 * hashes stored there by libsodium. CreateLogin may create the directory, the file and the table,
 * while VerifyLogin opens the file read-only and creates nothing. Each call uses a connection of
 * its own, closed on every way out by its smart pointer. Statements are declared after their
 * connection, so they are finalized before it closes.
 */
#include "platform/db/local/logins.h"

#include <sodium.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "platform/db/local/catalog.h"
#include "platform/db/local/local_server.h"
#include "platform/db/local/sql_errors.h"
#include "platform/text/utf8_path.h"

namespace quillan::db::local {
namespace {

constexpr int kBusyMilliseconds = 2000;
// NOCASE on the key makes "Admin" and "admin" one login, both when a row is replaced and when
// VerifyLogin looks it up. It folds ASCII letters only.
const char* kCreateLogins =
    "CREATE TABLE IF NOT EXISTS logins (name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, "
    "password_hash TEXT NOT NULL)";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

// sodium_init may be called repeatedly: it returns 1 when the library is already set up, and only
// a negative result is a failure.
void InitSodium() {
    if (sodium_init() < 0) throw DbError("The password library cannot be initialised.");
}

DbError NoServer(const std::string& directory, const std::string& why) {
    return DbError("Server does not exist or access denied: '" + directory + "' is no local server (" + why + ").",
                   kErrServerNotFound);
}

Db OpenMaster(const std::string& file, int flags) {
    sqlite3* raw = nullptr;
    // The mode in the URI has to agree with the open flags. CREATE is tested first because it
    // comes together with READWRITE, which alone would give "rw" and fail on a new file.
    const char* mode = (flags & SQLITE_OPEN_CREATE) ? "rwc" : (flags & SQLITE_OPEN_READWRITE) ? "rw" : "ro";
    const int rc = sqlite3_open_v2(SqliteFileUri(file, mode).c_str(), &raw, flags | SQLITE_OPEN_URI, nullptr);
    // Takes ownership before the check, since a failed open can also return a handle. SqliteError
    // still reads that handle before the throw closes it.
    Db db(raw);
    if (rc != SQLITE_OK) throw SqliteError(raw, rc, "database 'master'");
    sqlite3_busy_timeout(raw, kBusyMilliseconds);
    return db;
}

Stmt Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Stmt stmt(raw);
    if (rc != SQLITE_OK) throw SqliteError(db, rc, "database 'master'");
    return stmt;
}

}  // namespace

void CreateLogin(const std::string& directory, const std::string& login, const std::string& password,
                 HashStrength strength) {
    InitSodium();
    std::error_code ec;
    std::filesystem::create_directories(text::PathFromUtf8(directory), ec);
    if (ec) throw DbError("Cannot create the local server directory '" + directory + "': " + ec.message() + ".");
    // An existing master.db is reused whatever the case of its name, so a second call adds to the
    // same logins.
    Db db = OpenMaster(DatabaseFilePath(directory, "master"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (const int rc = sqlite3_exec(db.get(), kCreateLogins, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        throw SqliteError(db.get(), rc, "database 'master'");

    const bool fast = strength == HashStrength::Fast;
    // The string holds the salt and the cost settings besides the hash, so VerifyLogin needs no
    // HashStrength and both strengths can stand side by side. It ends in NUL, which is why it is
    // bound with length -1.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError("Not enough memory to hash the password of login '" + login + "'.");

    // The primary key turns a second insert of the same login into a replacement, which is how a
    // password is changed.
    Stmt stmt = Prepare(db.get(), "INSERT OR REPLACE INTO logins (name, password_hash) VALUES (?1, ?2)");
    sqlite3_bind_text(stmt.get(), 1, login.c_str(), static_cast<int>(login.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt.get(), 2, hash, -1, SQLITE_TRANSIENT);
    if (const int rc = sqlite3_step(stmt.get()); rc != SQLITE_DONE)
        throw SqliteError(db.get(), rc, "database 'master'");
}

void VerifyLogin(const std::string& directory, const std::string& login, const std::string& password) {
    std::error_code ec;
    // With the error code overload, a path that cannot be examined also counts as no directory
    // instead of raising a filesystem exception.
    if (!std::filesystem::is_directory(text::PathFromUtf8(directory), ec))
        throw NoServer(directory, "no such directory");
    const std::optional<std::string> master = FindDatabaseFile(directory, "master");
    if (!master) throw NoServer(directory, "it holds no master.db");
    InitSodium();

    Db db = OpenMaster(*master, SQLITE_OPEN_READONLY);
    sqlite3_stmt* raw = nullptr;
    const int prc = sqlite3_prepare_v2(db.get(), "SELECT password_hash FROM logins WHERE name = ?1", -1, &raw, nullptr);
    Stmt stmt(raw);
    if (prc != SQLITE_OK) {
        // A missing table shows up as a plain SQLITE_ERROR while preparing, so the directory is
        // reported as no server. Locked or damaged files have other codes and go to SqliteError.
        if ((prc & 0xff) == SQLITE_ERROR) throw NoServer(directory, "master.db holds no logins");
        throw SqliteError(db.get(), prc, "database 'master'");
    }
    sqlite3_bind_text(stmt.get(), 1, login.c_str(), static_cast<int>(login.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt.get());
    // An unknown login and a wrong password give the same error, so the reply does not tell which
    // logins exist.
    if (rc == SQLITE_DONE) throw LoginFailedError(login);
    if (rc != SQLITE_ROW) throw SqliteError(db.get(), rc, "database 'master'");
    // This memory belongs to the statement and is valid only until it is stepped again or
    // finalized.
    const auto* hash = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    if (!hash || crypto_pwhash_str_verify(hash, password.data(), password.size()) != 0) throw LoginFailedError(login);
}

}  // namespace quillan::db::local
