/*
 * Turns SQLite result codes into DbErrors that name the database concerned. SqliteError serves
 * callers that already know which one it is and pass its label. StatementFileError serves a
 * statement that may have used several: for locks and damage it opens the files on separate
 * connections to find the one at fault, and lists them all if none stands out. Both sort the code
 * into a Fault, and Describe supplies the wording.
 */
#include "platform/db/local/file_errors.h"

#include <sqlite3.h>

#include <memory>

#include "platform/db/local/catalog.h"
#include "platform/db/local/sql_errors.h"

namespace quillan::db::local {
namespace {

// Selects the message in Describe; only Locked also carries a native error number.
enum class Fault { Locked, Damaged, Unusable, NotWritable, Full, Other };

DbError Describe(Fault fault, const std::string& label, const std::string& detail) {
    switch (fault) {
        case Fault::Locked:
            return DbError("Lock request time out period exceeded: " + label +
                               " is locked by another process; nothing was changed (" + detail + ").",
                           kErrLockTimeout);
        case Fault::Damaged:
            return DbError("The file of " + label + " is damaged or is not a database (" + detail + ").");
        case Fault::Unusable:
            return DbError("The file of " + label + " cannot be used (" + detail + ").");
        case Fault::NotWritable:
            return DbError("The file of " + label + " cannot be written; nothing was changed (" + detail + ").");
        case Fault::Full:
            return DbError("The disk is full: " + label + " could not be written; nothing was changed (" + detail +
                           ").");
        // Leaves the switch for the general message below, which has no use for the label.
        case Fault::Other:
            break;
    }
    return DbError("The local server could not run the statement: " + detail + ".");
}

std::string Label(const AttachedDatabase& db) { return "database '" + db.name + "'"; }

// All of them, when the files do not tell which one is at fault.
std::string LabelOfAll(const std::vector<AttachedDatabase>& used) {
    if (used.size() == 1) return Label(used.front());
    std::string label = "one of the databases ";
    // Two databases A and B give "one of the databases 'A', 'B'".
    for (std::size_t i = 0; i < used.size(); ++i) label += (i ? ", '" : "'") + used[i].name + "'";
    return used.empty() ? "a database of the statement" : label;
}

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

enum class Probe { Read, Write, Check };

// Whether a connection of its own can use the file at once as `probe` needs:
// read it, start a write (and take it back), or find it sound.
bool FileAllows(const std::string& file, Probe probe) {
    sqlite3* raw = nullptr;
    const int flags = (probe == Probe::Write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_URI;
    const int orc =
        sqlite3_open_v2(SqliteFileUri(file, probe == Probe::Write ? "rw" : "ro").c_str(), &raw, flags, nullptr);
    // SQLite may hand out a handle even when opening fails, so it is owned before the result is
    // looked at.
    std::unique_ptr<sqlite3, DbCloser> db(raw);
    if (orc != SQLITE_OK) return false;
    switch (probe) {
        case Probe::Read:
            // BEGIN alone takes no lock; the SELECT makes SQLite read the file. If it fails,
            // COMMIT is not reached, and closing the connection ends the transaction.
            return sqlite3_exec(raw, "BEGIN; SELECT count(*) FROM sqlite_schema; COMMIT", nullptr, nullptr, nullptr) ==
                   SQLITE_OK;
        case Probe::Write: {
            // BEGIN IMMEDIATE claims the write lock without changing any data. When it is refused,
            // the ROLLBACK merely fails, and its result is not needed.
            const int rc = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
            return rc == SQLITE_OK;
        }
        case Probe::Check: {
            std::string verdict;
            // Damage can be reported as a row of text while the call itself succeeds, so both the
            // result code and the word "ok" are tested. The argument 1 stops the check at the
            // first problem.
            const int rc = sqlite3_exec(
                raw, "PRAGMA quick_check(1)",
                [](void* out, int, char** values, char**) {
                    *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                    return 0;
                },
                &verdict, nullptr);
            return rc == SQLITE_OK && verdict == "ok";
        }
    }
    return false;
}

// Probes in the order of `used` and stops at the first refusal. Null means that every file allows
// the access now, which can happen when a lock has been released since the statement failed. The
// pointer leads into `used`.
const AttachedDatabase* FirstRefusing(const std::vector<AttachedDatabase>& used, Probe probe) {
    for (const AttachedDatabase& db : used)
        if (!FileAllows(db.file, probe)) return &db;
    return nullptr;
}

}  // namespace

DbError SqliteError(sqlite3* db, int rc, const std::string& label) {
    const std::string detail = sqlite3_errmsg(db);
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Describe(Fault::Locked, label, detail);
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Describe(Fault::Damaged, label, detail);
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
            return Describe(Fault::Unusable, label, detail);
        case SQLITE_FULL:
            return Describe(Fault::Full, label, detail);
        default:
            return Describe(Fault::Other, label, detail);
    }
}

DbError StatementFileError(int rc, const std::string& detail, const std::vector<AttachedDatabase>& used,
                           const AttachedDatabase* written) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: {
            // A file another process holds for writing refuses a reader; one
            // it holds for a write to come refuses only a second writer.
            const AttachedDatabase* locked = FirstRefusing(used, Probe::Read);
            // Asked only when every file can be read, and only of the database being written. If
            // this finds nothing either, the message lists all the databases used.
            if (!locked && written && !FileAllows(written->file, Probe::Write)) locked = written;
            return Describe(Fault::Locked, locked ? Label(*locked) : LabelOfAll(used), detail);
        }
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: {
            // A single database needs no probe, as no other could be meant; with several, each is
            // checked until one fails, which can take long on large files.
            const AttachedDatabase* damaged = used.size() == 1 ? &used.front() : FirstRefusing(used, Probe::Check);
            return Describe(Fault::Damaged, damaged ? Label(*damaged) : LabelOfAll(used), detail);
        }
        case SQLITE_FULL:
            // When no database was being written, the space must have run out for temporary data.
            return Describe(Fault::Full, written ? Label(*written) : "the statement's temporary data", detail);
        // Compares the whole code, since only the extended part tells a read from a write. A plain
        // SQLITE_IOERR counts as a failed write if a database was being written.
        case SQLITE_IOERR:
            // A failed read may lie with any of the files; anything else is the write.
            if (rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ || !written)
                return Describe(Fault::Unusable, LabelOfAll(used), detail);
            return Describe(Fault::NotWritable, Label(*written), detail);
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
            // A statement that writes blames its target; one that only reads cannot tell which
            // file failed, so all are named.
            if (written) return Describe(Fault::NotWritable, Label(*written), detail);
            return Describe(Fault::Unusable, LabelOfAll(used), detail);
        default:
            return Describe(Fault::Other, LabelOfAll(used), detail);
    }
}

}  // namespace quillan::db::local
