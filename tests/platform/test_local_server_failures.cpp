// Command time-out, locked files and damaged files: a clear error and nothing written.
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tests/platform/test_local_server_fixture.h"

namespace quillan::db::local::testing {
namespace {

// The fixture's identity rows as identityRows prints them; a refused statement has to leave
// exactly these.
const std::vector<std::string> kBefore = {"001|RD|120|340", "001|BILLVOUCH|5|6", "002|RD|9|9"};

// Sets the RD row of account 001 to the largest seven-digit endings: 1000000123 gives 123 and
// 1000000350 gives 350. It writes ZXSYSTEM while it reads ZXDATA_001_2010, so trouble in either
// file stops it.
const char* const kRepairRd =
    "UPDATE   ZXSYSTEM..ZA_IDENTITY  SET iFatherId = IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) FROM "
    "ZXDATA_001_2010..RDRECORD),0) ,iChildId = IsNull((SELECT MAX(CAST(RIGHT(isnull(AUTOID,0),7) AS INT)) FROM "
    "ZXDATA_001_2010..RDRECORDS),0) WHERE  cAcc_ID = '001' and cVouchType='RD'";

class SlowStatementTest : public LocalServerTest {
protected:
    SlowStatementTest() {
        // A correlated subquery over two tables of 20000 rows: hours of work.
        RawDb(file("ZXDATA_001_2010"))
            .exec(
                "CREATE TABLE BIG (v INTEGER); CREATE TABLE BIG2 (k INTEGER);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                "INSERT INTO BIG SELECT i FROM n;"
                "INSERT INTO BIG2 SELECT v FROM BIG;");
    }
    // Reads through a separate SQLite handle, so it sees what was committed to the file and not a
    // change still pending in the session.
    std::vector<std::string> bigSum() { return RawDb(file("ZXDATA_001_2010")).column("SELECT sum(v) FROM BIG"); }
};

TEST_F(SlowStatementTest, TimeoutInterruptsAndLeavesNothingHalfWritten) {
    // BIG and BIG2 both hold 1 to 20000, so the update would raise each row it reaches by 1. An
    // unchanged sum therefore shows that no row was kept.
    const auto before = bigSum();
    // The subquery depends on v and wraps k in ISNULL, and there is no index, so 20000 outer rows
    // times 20000 inner rows make 400 million comparisons.
    const auto e = errorOf(
        "UPDATE ZXDATA_001_2010..BIG SET v = IsNull((SELECT MAX(CAST(RIGHT(isnull(k,0),7) AS INT)) FROM "
        "ZXDATA_001_2010..BIG2 WHERE ISNULL(k,0) = v),0) + 1",
        1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->description(), "Query timeout expired");
    EXPECT_EQ(bigSum(), before);

    const auto s = errorOf(
        "SELECT MAX(v) FROM ZXDATA_001_2010..BIG WHERE v = (SELECT MAX(k) FROM ZXDATA_001_2010..BIG2 WHERE "
        "ISNULL(k,0) = v)",
        1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->description(), "Query timeout expired");

    // The session goes on working, and a time-out that is long enough lets a statement finish.
    EXPECT_EQ(query("Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..RDRECORD", 3600).rows,
              (std::vector<std::vector<Value>>{{Int(123)}}));
}

const char* const kReadIdentity = "Select * from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='RD'";
const char* const kReadMaximum = "Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..RDRECORD";
const char* const kInsertSa =
    "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','SA', IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) "
    "FROM ZXDATA_001_2010..RDRECORD),0) ,0 ";

std::string LockedText(const std::string& db) {
    return "Lock request time out period exceeded: database '" + db +
           "' is locked by another process; nothing was changed (database is locked).";
}

// Another process holds one file: the statement names that one database alone,
// whether it reads or writes it, and changes nothing.
TEST_F(LocalServerTest, LockedFileIsNamedAloneAndNothingIsWritten) {
    const struct {
        const char* database;
        const char* lock;  // EXCLUSIVE: no one reads; IMMEDIATE: no one else writes
        const char* sql;
    } cases[] = {
        {"ZXSYSTEM", "BEGIN EXCLUSIVE", kRepairRd},        {"ZXSYSTEM", "BEGIN EXCLUSIVE", kReadIdentity},
        {"ZXSYSTEM", "BEGIN EXCLUSIVE", kInsertSa},        {"ZXSYSTEM", "BEGIN IMMEDIATE", kRepairRd},
        {"ZXSYSTEM", "BEGIN IMMEDIATE", kInsertSa},        {"ZXDATA_001_2010", "BEGIN EXCLUSIVE", kRepairRd},
        {"ZXDATA_001_2010", "BEGIN EXCLUSIVE", kInsertSa},
    };
    // Both files attached before, so that the lock is met inside the statement.
    query(kReadIdentity);
    query(kReadMaximum);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.database) + " " + c.lock + ": " + c.sql);
        RawDb locker(file(c.database));
        locker.exec(c.lock);
        const auto e = errorOf(c.sql, 1);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->nativeCode(), 1222);
        EXPECT_EQ(e->description(), LockedText(c.database));
        locker.exec("ROLLBACK");
        EXPECT_EQ(identityRows(), kBefore);
    }
    query(kRepairRd);
    EXPECT_EQ(identityRows()[0], "001|RD|123|350");
}

TEST_F(LocalServerTest, LockedFileIsNamedWhenFirstAttached) {
    for (const char* database : {"ZXSYSTEM", "ZXDATA_001_2010"}) {
        SCOPED_TRACE(database);
        session_.reset();  // a new session attaches every file anew
        RawDb locker(file(database));
        locker.exec("BEGIN EXCLUSIVE");
        const auto e = errorOf(kRepairRd, 1);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->nativeCode(), 1222);
        EXPECT_EQ(e->description(), LockedText(database));
        locker.exec("ROLLBACK");
        EXPECT_EQ(identityRows(), kBefore);
    }
}

#ifndef _WIN32
// The rollback journal beside ZXSYSTEM's file, which every write of it opens
// first, made unwritable in three ways that a user meets: a name where no
// file can be made (SQLite opens journals without following links), a file
// size limit, and a full device. Either way ZXDATA is read well and only the
// write of ZXSYSTEM fails.
class UnwritableSystemTest : public LocalServerTest {
protected:
    std::string journal() const { return file("ZXSYSTEM") + "-journal"; }
    void TearDown() override { std::remove(journal().c_str()); }

    void expectNothingChangedAndRepairWorksAgain() {
        std::remove(journal().c_str());
        EXPECT_EQ(identityRows(), kBefore);
        query(kRepairRd);
        EXPECT_EQ(identityRows()[0], "001|RD|123|350");
    }
};

// The process may write no file past `bytes` while it lives; SIGXFSZ is ignored
// so that a write past it fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(UnwritableSystemTest, RefusedWriteNamesTheSystemDatabaseAlone) {
    query(kReadMaximum);
    ASSERT_EQ(::symlink(dir.file("no-such-directory/journal").c_str(), journal().c_str()), 0) << std::strerror(errno);
    for (const char* sql : {kRepairRd, kInsertSa}) {
        SCOPED_TRACE(sql);
        const auto e = errorOf(sql);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->description(),
                  "The file of database 'ZXSYSTEM' cannot be written; nothing was changed (unable to open database "
                  "file).");
    }
    EXPECT_EQ(query(kReadIdentity).rows.size(), 1u);  // reading goes on
    expectNothingChangedAndRepairWorksAgain();
}

TEST_F(UnwritableSystemTest, WriteCutShortNamesTheSystemDatabaseAlone) {
    query(kReadIdentity);
    query(kReadMaximum);
    for (const char* sql : {kRepairRd, kInsertSa}) {
        SCOPED_TRACE(sql);
        std::optional<DbError> e;
        {
            // Room for the journal's header, not for the first page it saves.
            const FileSizeLimit limit(1024);
            e = errorOf(sql);
        }
        ASSERT_TRUE(e);
        EXPECT_EQ(e->description(),
                  "The file of database 'ZXSYSTEM' cannot be written; nothing was changed (disk I/O error).");
    }
    expectNothingChangedAndRepairWorksAgain();
}

TEST_F(UnwritableSystemTest, FullDiskNamesTheDatabaseThatCouldNotBeWritten) {
    query(kReadMaximum);
    for (const char* sql : {kRepairRd, kInsertSa}) {
        SCOPED_TRACE(sql);
        // A node of the kernel's always-full device (1, 7) where the journal goes;
        // the failed write removes it again. Making one takes root.
        if (::mknod(journal().c_str(), S_IFCHR | 0600, ::makedev(1, 7)) != 0)
            GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
        const auto e = errorOf(sql);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->description(),
                  "The disk is full: database 'ZXSYSTEM' could not be written; nothing was changed (database or "
                  "disk is full).");
        std::remove(journal().c_str());
    }
    expectNothingChangedAndRepairWorksAgain();
}
#endif  // links, file size limits and device nodes of POSIX

// The machine's file layer under a shim that fails reads of ZXDATA's pages after the
// first (the schema stays readable): a disk that cannot give back what it holds.
class UnreadableDataTest : public LocalServerTest {
protected:
    struct ShimFile {
        sqlite3_file base;
        sqlite3_file* real;
        bool failing;
    };
    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_vfs shim_{};
    static inline sqlite3_io_methods methods_{};
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out) {
        auto* s = reinterpret_cast<ShimFile*>(f);
        s->real = static_cast<sqlite3_file*>(sqlite3_malloc(real_->szOsFile));
        std::memset(s->real, 0, static_cast<std::size_t>(real_->szOsFile));
        const int rc = real_->xOpen(real_, name, s->real, flags, out);
        if (rc != SQLITE_OK || !s->real->pMethods) {
            sqlite3_free(s->real);
            f->pMethods = nullptr;
            return rc;
        }
        s->failing = name && std::strstr(name, "ZXDATA_001_2010.db") && (flags & SQLITE_OPEN_MAIN_DB);
        f->pMethods = &methods_;
        return rc;
    }

    UnreadableDataTest() {
        real_ = sqlite3_vfs_find(nullptr);
        methods_.iVersion = 1;
        methods_.xClose = [](sqlite3_file* f) {
            const int rc = Real(f)->pMethods->xClose(Real(f));
            sqlite3_free(Real(f));
            return rc;
        };
        methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
            if (reinterpret_cast<ShimFile*>(f)->failing && at >= 4096) return SQLITE_IOERR_READ;
            return Real(f)->pMethods->xRead(Real(f), b, n, at);
        };
        methods_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
            return Real(f)->pMethods->xWrite(Real(f), b, n, at);
        };
        methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return Real(f)->pMethods->xTruncate(Real(f), size);
        };
        methods_.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return Real(f)->pMethods->xFileSize(Real(f), size);
        };
        methods_.xLock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); };
        methods_.xUnlock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
        };
        methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return Real(f)->pMethods->xFileControl(Real(f), op, arg);
        };
        methods_.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
            return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
        };
        shim_ = *real_;
        shim_.iVersion = 2;  // no system-call overrides to pass on
        shim_.szOsFile = static_cast<int>(sizeof(ShimFile));
        shim_.zName = "quillan-unreadable-data";
        shim_.xOpen = Open;
        shim_.xDlOpen = nullptr;
        shim_.xDlError = nullptr;
        shim_.xDlSym = nullptr;
        shim_.xDlClose = nullptr;
        sqlite3_vfs_register(&shim_, 1);
    }
    ~UnreadableDataTest() override {
        session_.reset();
        sqlite3_vfs_unregister(&shim_);
    }
};

TEST_F(UnreadableDataTest, FailedReadIsNeverTakenForAFailedWriteOfTheSystemDatabase) {
    for (const char* sql :
         {kRepairRd, "Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..RDRECORD"}) {
        SCOPED_TRACE(sql);
        const auto e = errorOf(sql);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->description().find("cannot be written"), std::string::npos) << e->description();
        EXPECT_NE(e->description().find("'ZXDATA_001_2010'"), std::string::npos) << e->description();
        EXPECT_NE(e->description().find("cannot be used"), std::string::npos) << e->description();
    }
    EXPECT_EQ(identityRows(), kBefore);
}

// Replaces bytes in place from offset at. Opening for input as well as output matters, because
// output alone would truncate the file.
void Overwrite(const std::string& path, std::streamoff at, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(LocalServerTest, ForeignFileIsNamedAndNothingIsWritten) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // first query. It replaces the SQLite header too, so the file is no longer recognisable as a
    // database.
    std::ofstream(file("ZXDATA_001_2010"), std::ios::binary | std::ios::trunc)
        << std::string(4096, 'x') << "this is a spreadsheet, not a database";
    for (const char* sql :
         {kRepairRd, "Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..RDRECORD"}) {
        const auto e = errorOf(sql);
        ASSERT_TRUE(e) << sql;
        EXPECT_NE(e->description().find("'ZXDATA_001_2010'"), std::string::npos) << e->description();
        EXPECT_NE(e->description().find("damaged"), std::string::npos) << e->description();
    }
    EXPECT_THROW(session().setDefaultDatabase("ZXDATA_001_2010"), DbError);
    // The refused switch must not stick: the session stays on master.
    EXPECT_EQ(session().defaultDatabase(), "master");
    EXPECT_EQ(identityRows(), kBefore);
}

TEST_F(LocalServerTest, DamagedPagesAreNamed) {
    RawDb(file("ZXDATA_001_2010"))
        .exec(
            "CREATE TABLE WIDE (ID INTEGER, pad TEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
            "INSERT INTO WIDE SELECT i, printf('%0200d', i) FROM n;");
    query(kReadIdentity);
    // Garbage over the middle of the file: the table's pages, not the header.
    Overwrite(file("ZXDATA_001_2010"), 200 * 1024, std::string(64 * 1024, '\xA5'));
    // Read alone, or read for a write of the sound ZXSYSTEM: the damaged one is named.
    for (const char* sql :
         {"Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..WIDE",
          "INSERT INTO ZXSYSTEM..ZA_IDENTITY SELECT '001','SA', IsNull((SELECT MAX(CAST(RIGHT(isnull(ID,0),7) AS "
          "INT)) FROM ZXDATA_001_2010..WIDE),0) ,0 "}) {
        SCOPED_TRACE(sql);
        const auto e = errorOf(sql);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->description(),
                  "The file of database 'ZXDATA_001_2010' is damaged or is not a database (database disk image is "
                  "malformed).");
    }
    EXPECT_EQ(identityRows(), kBefore);
}

TEST_F(LocalServerTest, DamagedMasterRefusesTheLoginClearly) {
    std::ofstream(file("master"), std::ios::binary | std::ios::trunc) << std::string(2048, 'z');
    try {
        OpenLocalSession(dir.path(), "SA", kPassword, "master");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_NE(e.description().find("'master'"), std::string::npos) << e.description();
    }
}

}  // namespace
}  // namespace quillan::db::local::testing
