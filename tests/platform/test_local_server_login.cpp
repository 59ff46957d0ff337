// Logins of the local server and the directory that makes one.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/text/utf8_path.h"
#include "tests/platform/test_local_server_fixture.h"

namespace quillan::db::local::testing {
namespace {

// The same file, whichever separators name it ('/' and '\\' alike on Windows).
::testing::AssertionResult SameFile(const std::optional<std::string>& found, const std::string& expected) {
    // The check for a value comes first, so an empty result is never dereferenced; it fails the
    // assertion and is printed as "(none)".
    if (found && text::PathFromUtf8(*found) == text::PathFromUtf8(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (found ? *found : "(none)") << " is not " << expected;
}

// Turns the outcome of a login into a value: a DbError comes back as a copy, and nullopt means
// that the session opened. The opened session is not kept, and an exception of another type passes
// through and fails the test.
std::optional<DbError> OpenError(const std::string& dir, const std::string& user, const std::string& password,
                                 const std::string& catalog = "master") {
    try {
        OpenLocalSession(dir, user, password, catalog);
    } catch (const DbError& e) {
        return e;
    }
    return std::nullopt;
}

TEST_F(LocalServerTest, RightPasswordOpensAnyCaseOfTheLogin) {
    // The catalog below is asked for as "ZXSystem" and reported as "ZXSYSTEM", so
    // defaultDatabase() does not echo the caller's spelling.
    EXPECT_EQ(OpenLocalSession(dir.path(), "SA", kPassword, "master")->defaultDatabase(), "master");
    EXPECT_EQ(OpenLocalSession(dir.path(), "sa", kPassword, "ZXSystem")->defaultDatabase(), "ZXSYSTEM");
}

struct LoginCase {
    const char* user;
    const char* password;
    const char* message;
};

class WrongLogin : public LocalServerTest, public ::testing::WithParamInterface<LoginCase> {};

// An unknown login and a wrong password give the same number and the same wording, so the answer
// does not tell which of the two was wrong. The user name is repeated as the caller typed it,
// hence 'SA' and 'sa' in the expected messages.
TEST_P(WrongLogin, IsRefusedInSqlServersWords) {
    const auto e = OpenError(dir.path(), GetParam().user, GetParam().password);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->nativeCode(), 18456);
    EXPECT_EQ(e->description(), GetParam().message);
}

// The second and fourth passwords differ from the one given with "nobody" by the case of one
// letter and by a trailing blank. Both are refused: unlike login names, passwords are compared
// exactly.
INSTANTIATE_TEST_SUITE_P(Cases, WrongLogin,
                         ::testing::Values(LoginCase{"SA", "wrong", "Login failed for user 'SA'."},
                                           LoginCase{"SA", "pa'ss;word", "Login failed for user 'SA'."},
                                           LoginCase{"SA", "", "Login failed for user 'SA'."},
                                           LoginCase{"sa", "Pa'ss;word ", "Login failed for user 'sa'."},
                                           LoginCase{"nobody", "Pa'ss;word", "Login failed for user 'nobody'."},
                                           LoginCase{"", "", "Login failed for user ''."}));

TEST_F(LocalServerTest, MasterHoldsArgon2idHashesAndNoPassword) {
    // The whole file is searched as raw bytes, so a plain password would be found wherever it lay,
    // not just in the column read further down. Binary mode keeps the bytes as they are on disk.
    std::ifstream in(file("master"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(kPassword), std::string::npos);
    const auto hashes = RawDb(file("master")).column("SELECT password_hash FROM logins");
    // Stops the test unless there is exactly one login, because the next line indexes the first
    // hash.
    ASSERT_EQ(hashes.size(), 1u);
    // rfind with position 0 can match at the start alone, so this tests the prefix.
    EXPECT_EQ(hashes[0].rfind("$argon2id$", 0), 0u) << hashes[0];
}

// The login is created again as "sa" and must replace the existing "SA": the old password is
// refused, the new one opens, and the count of one row shows that no second login was added beside
// the first.
TEST_F(LocalServerTest, CreateLoginReplacesThePassword) {
    CreateLogin(dir.path(), "sa", "new one", HashStrength::Fast);
    EXPECT_TRUE(OpenError(dir.path(), "SA", kPassword));
    EXPECT_FALSE(OpenError(dir.path(), "SA", "new one"));
    EXPECT_EQ(RawDb(file("master")).column("SELECT count(*) FROM logins"), std::vector<std::string>{"1"});
}

// The password is right here, so the error comes from the catalog. It has the number and text that
// a statement naming an absent database gets.
TEST_F(LocalServerTest, InitialCatalogMustExist) {
    const auto e = OpenError(dir.path(), "SA", kPassword, "ZXDATA_001_2099");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->nativeCode(), 911);
    EXPECT_EQ(e->description(),
              "Database 'ZXDATA_001_2099' does not exist. Make sure that the name is entered correctly.");
}

// Three states count as no server and give error 17: a path that does not exist, a directory
// without a master file, and a master.db that lacks the logins table. For the first two the
// message must also name the directory that was tried.
TEST(LocalServerDirectory, MissingDirectoryOrMasterIsNoServer) {
    testsupport::TempDir empty("quillan-local");
    for (const std::string& where : {empty.file("nowhere"), empty.path()}) {
        const auto e = OpenError(where, "SA", "x");
        ASSERT_TRUE(e) << where;
        EXPECT_EQ(e->nativeCode(), 17);
        EXPECT_NE(e->description().find("Server does not exist or access denied"), std::string::npos);
        EXPECT_NE(e->description().find(where), std::string::npos) << e->description();
    }
    // Makes a readable database with an unrelated table, so that the mere presence of master.db is
    // not enough.
    RawDb(empty.file("master.db")).exec("CREATE TABLE other (x)");
    const auto e = OpenError(empty.path(), "SA", "x");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->nativeCode(), 17) << e->description();
}

TEST(LocalServerDirectory, DatabaseFilesMatchCaseInsensitively) {
    // Also in a folder whose name is not ASCII: the names go through the file
    // system's own form of UTF-8, not the C runtime's code page.
    for (const char* folder : {"quillan-local", "srv-测试"}) {
        SCOPED_TRACE(folder);
        testsupport::TempDir d(folder);
        CreateLogin(d.path(), "SA", "pw", HashStrength::Fast);
        RawDb(d.file("ZXSystem.db")).exec("CREATE TABLE t (x)");
        EXPECT_TRUE(SameFile(FindDatabaseFile(d.path(), "ZXSYSTEM"), d.file("ZXSystem.db")));
        EXPECT_TRUE(SameFile(FindDatabaseFile(d.path(), "zxsystem"), d.file("ZXSystem.db")));
        EXPECT_EQ(FindDatabaseFile(d.path(), "ZXSYSTEM2"), std::nullopt);
        // Where a file matches in another case, its existing path is returned; otherwise, as on
        // the next line, the path is the name as given plus ".db", and no such file needs to
        // exist. FindDatabaseFile returns nullopt in that second case.
        EXPECT_TRUE(SameFile(DatabaseFilePath(d.path(), "ZXSYSTEM"), d.file("ZXSystem.db")));
        EXPECT_TRUE(SameFile(DatabaseFilePath(d.path(), "ZXDATA_001_2010"), d.file("ZXDATA_001_2010.db")));
        // A name that would leave the directory, or an empty one, throws instead of yielding a
        // path.
        EXPECT_THROW(DatabaseFilePath(d.path(), "../x"), DbError);
        EXPECT_THROW(DatabaseFilePath(d.path(), ""), DbError);
    }
}

TEST_F(LocalServerTest, NamesAreNeverPathsOutOfTheDirectory) {
    // A real database beside the server directory, named after it so that parallel runs never share it.
    const std::string outside = std::filesystem::path(dir.path()).filename().string() + "-outside";
    // Lands one level above the server directory, where the bracketed name "../…-outside" would
    // lead if it were simply joined to the directory.
    const std::string outsideFile = dir.file("../" + outside + ".db");
    RawDb(outsideFile).exec("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
    const auto e = errorOf("SELECT * FROM [../" + outside + "]..t");
    // Removed before the assertions, since a failing ASSERT_TRUE returns at once and would leave
    // the file behind.
    std::filesystem::remove(outsideFile);
    ASSERT_TRUE(e);
    // The file was there with a row in it, yet the name is answered like that of a database that
    // does not exist.
    EXPECT_EQ(e->nativeCode(), 911);
}

}  // namespace
}  // namespace quillan::db::local::testing
