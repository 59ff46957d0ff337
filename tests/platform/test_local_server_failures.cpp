// Command time-out, locked files and damaged files: a clear error and nothing written.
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

TEST_F(LocalServerTest, LockedFileIsNamedAndNothingIsWritten) {
    query("Select * from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='RD'");  // attached before
    RawDb locker(file("ZXSYSTEM"));
    // In SQLite's default journal mode an exclusive transaction keeps other connections from
    // reading as well as writing, which is why the loop tries an UPDATE and a SELECT.
    locker.exec("BEGIN EXCLUSIVE");
    for (const char* sql :
         {kRepairRd, "Select * from ZXSYSTEM..ZA_IDENTITY  where cAcc_ID = '001' and cVouchType='RD'"}) {
        const auto e = errorOf(sql, 1);
        ASSERT_TRUE(e) << sql;
        EXPECT_EQ(e->nativeCode(), 1222) << e->description();
        EXPECT_NE(e->description().find("'ZXSYSTEM'"), std::string::npos) << e->description();
        EXPECT_NE(e->description().find("locked"), std::string::npos) << e->description();
    }
    // The lock has to go before identityRows runs, since its own handle could not read the file
    // either.
    locker.exec("ROLLBACK");
    EXPECT_EQ(identityRows(), kBefore);
    // The session that was refused twice now runs the same repair, turning 120 and 340 into 123
    // and 350.
    query(kRepairRd);
    EXPECT_EQ(identityRows()[0], "001|RD|123|350");
}

TEST_F(LocalServerTest, LockedFileIsNamedWhenFirstAttached) {
    // No session is open yet: errorOf opens it on first use, so the lock is met while the data
    // file is being attached.
    RawDb locker(file("ZXDATA_001_2010"));
    locker.exec("BEGIN EXCLUSIVE");
    const auto e = errorOf(kRepairRd, 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->nativeCode(), 1222);
    EXPECT_NE(e->description().find("'ZXDATA_001_2010'"), std::string::npos) << e->description();
    locker.exec("ROLLBACK");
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
    // 5000 rows of at least 200 characters take about 1 MB, so the range overwritten below, from
    // 200 KB to 264 KB, lies well inside this table.
    RawDb(file("ZXDATA_001_2010"))
        .exec(
            "CREATE TABLE WIDE (ID INTEGER, pad TEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
            "INSERT INTO WIDE SELECT i, printf('%0200d', i) FROM n;");
    // Garbage over the middle of the file: the table's pages, not the header.
    Overwrite(file("ZXDATA_001_2010"), 200 * 1024, std::string(64 * 1024, '\xA5'));
    // MAX over an expression has to scan the whole table, so it cannot miss the damaged pages.
    const auto e = errorOf("Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..WIDE");
    ASSERT_TRUE(e);
    EXPECT_NE(e->description().find("'ZXDATA_001_2010'"), std::string::npos) << e->description();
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
