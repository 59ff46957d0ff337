// Any text sent to a local session either runs or is refused with a DbError:
// no crash, hang, leak or other exception, and a result set's rows are as wide
// as its column list. The fixture server is made once per process; a
// statement that changed it (one that ran and returned no rows) puts the
// original files back before the next input.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/db/db_error.h"
#include "platform/db/local/local_server.h"
#include "platform/db/provider.h"

namespace {

namespace fz = quillan::fuzzing;
namespace local = quillan::db::local;

// CreateLogin and OpenLocalSession both take this value, so the login made in the constructor is
// the one each session opens with.
constexpr const char* kPassword = "fuzz-pw";
// Passed to execute with each input, so that one slow statement does not hold up the whole run.
constexpr int kTimeoutSeconds = 1;

// Runs a script on one file through a connection of its own, creating the file if it is missing. A
// failure here is a broken fixture, not a refused input, so it ends the process.
void Exec(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) fz::Finding("cannot open " + file);
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // Copied before sqlite3_free, because Finding needs the text after err is gone.
        const std::string message = err ? err : "?";
        sqlite3_free(err);
        sqlite3_close(db);
        fz::Finding("fixture: " + message);
    }
    sqlite3_close(db);
}

// Owns the server's files, a byte copy of each, and the session that inputs share. Inputs that
// only read rows reuse the open session; restore drops it, and the next call to session opens
// another.
class Fixture {
public:
    Fixture() {
        local::CreateLogin(dir_.path(), "SA", kPassword, local::HashStrength::Fast);
        // Key values differ in shape on purpose: mixed case, NULL, and an account stored as 00'3,
        // whose quote is doubled only in the script.
        Exec(dir_.file("ZXSYSTEM.db"),
             "CREATE TABLE ZA_IDENTITY (cAcc_ID TEXT, cVouchType TEXT, iFatherId INTEGER, iChildId INTEGER);"
             "INSERT INTO ZA_IDENTITY VALUES ('001','RD',120,340), ('001','BILLVOUCH',5,6), ('002','RD',9,9),"
             " ('001','xj',NULL,0);"
             "CREATE TABLE ZA_ACCOUNT (CACC_ID TEXT, CACC_NAME TEXT);"
             "INSERT INTO ZA_ACCOUNT VALUES ('002','第二账套'), ('001','演示账套'), ('00''3',' blanks ');"
             "CREATE TABLE ZA_period (cAcc_ID TEXT, iYear INTEGER);"
             "INSERT INTO ZA_period VALUES ('001',2010),('001',2009),('002',2011);");
        // Edge values for conversions and arithmetic: 9223372036854775807 is the largest 64-bit
        // integer and -2147483648 the smallest 32-bit one, beside NULL, blank text and digits
        // followed by a blank.
        Exec(dir_.file("ZXDATA_001_2010.db"),
             "CREATE TABLE RDRECORD (ID INTEGER, cCode TEXT);"
             "INSERT INTO RDRECORD VALUES (1000000123,'a'), (NULL,'c'), (9223372036854775807,'  '), "
             "(-2147483648,'12 '), (2000000100,'-7');"
             "CREATE TABLE RDRECORDS (AUTOID INTEGER, ID INTEGER, fQty REAL);"
             "INSERT INTO RDRECORDS VALUES (1000000350,1000000123,1.5), (1000000349,1000000123,-1e300);"
             "CREATE TABLE Ap_CloseBill (cCancelNo TEXT);"
             "INSERT INTO Ap_CloseBill VALUES ('XJ0000012'), ('X'), (NULL), (''), ('XJ99999999999'), ('XJ 1e3');"
             "CREATE TABLE EMPTY_T (ID INTEGER);");
        // Taken after each Exec has closed its connection and before a session exists, so the copy
        // holds finished files.
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            pristine_[entry.path().string()] = fz::ReadFile(entry.path().string());
    }

    quillan::db::Session& session() {
        if (!session_) session_ = local::OpenLocalSession(dir_.path(), "SA", kPassword, "ZXSYSTEM");
        return *session_;
    }

    // Closes the session and puts every file back as it was made.
    void restore() {
        // The session goes before the files are touched: an open SQLite connection could keep
        // locks or cached pages that no longer match the bytes on disk.
        session_.reset();
        std::error_code ec;
        // Files that are not in the copy, such as a new database or a journal, are deleted;
        // otherwise they would be visible to later inputs.
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            if (!pristine_.count(entry.path().string())) std::filesystem::remove(entry.path(), ec);
        for (const auto& [file, bytes] : pristine_) fz::WriteFile(file, bytes);
    }

private:
    // Declared before session_ and so destroyed after it: the session closes before its directory
    // is removed.
    fz::ScratchDir dir_{"quillan-fuzz-tsql"};
    std::map<std::string, std::string> pristine_;
    std::unique_ptr<quillan::db::Session> session_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    const std::string sql(reinterpret_cast<const char*>(data), size);
    bool changed = false;
    // Only DbError is caught. Another exception type leaves this function and ends the process,
    // which libFuzzer reports as a crash.
    try {
        const quillan::db::ResultTable t = fixture.session().execute(sql, kTimeoutSeconds);
        if (t.hasResultSet) {
            for (const auto& row : t.rows)
                if (row.size() != t.columns.size()) fz::Finding("a row is not as wide as the column list");
        } else {
            if (!t.columns.empty() || !t.rows.empty()) fz::Finding("rows from a statement without a result set");
            changed = true;
        }
    } catch (const quillan::db::DbError& e) {
        if (e.description().empty()) fz::Finding("a DbError without a description");
    }
    // Runs outside the try block, so an error while restoring is not mistaken for a refused
    // statement.
    if (changed) fixture.restore();
    return 0;
}
