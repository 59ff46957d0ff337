// How the OLE DB properties become an ODBC connection string for FreeTDS.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/connection_string.h"
#include "platform/db/db_error.h"
#include "platform/db/odbc/odbc_session.h"
#include "platform/db/odbc/sql_server_connection_string.h"
#include "tests/platform/sql_server_props.h"

using quillan::db::ConnectionProperties;
using quillan::db::DbError;
using quillan::db::odbc::BuildSqlServerConnectionString;
using quillan::db::odbc::CheckSqlServerNameLength;
using quillan::db::odbc::EscapeFreeTdsValue;
using quillan::db::odbc::EscapeOdbcValue;
using quillan::db::odbc::ParseDataSource;
using quillan::db::odbc::ServerAddress;

namespace {

// A raw value and its expected written form, or, in the test of refusals, the expected error text.
struct EscapeCase {
    std::string value;
    std::string expected;
};

// Braces keep a semicolon or an equals sign inside the value, and leading and trailing blanks with
// it. A closing brace is doubled so that it does not end the value: "a}}" becomes four braces plus
// the final one. An opening brace needs no doubling.
TEST(EscapeOdbcValue, AlwaysBracesAndDoublesClosingBraces) {
    const EscapeCase cases[] = {
        {"", "{}"},
        {"sa", "{sa}"},
        {"a;b", "{a;b}"},
        {"a}b", "{a}}b}"},
        {"}", "{}}}"},
        {"a}}", "{a}}}}}"},
        {"{a", "{{a}"},
        {"a=b", "{a=b}"},
        {"  blanks  ", "{  blanks  }"},
        {"it's \"q\"", "{it's \"q\"}"},
        {"x;DRIVER={evil}", "{x;DRIVER={evil}}}"},
        {"密码", "{密码}"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeOdbcValue(c.value), c.expected) << c.value;
}

// The length 3 is passed explicitly; built from the literal alone, the string would end at the NUL
// and hold just "a".
TEST(EscapeOdbcValue, RefusesNul) { EXPECT_THROW(EscapeOdbcValue(std::string("a\0b", 3)), DbError); }

// The limit is 128 UTF-16 units, not bytes. 密 takes three bytes in UTF-8 but one unit, so 128 of
// them, 384 bytes, are accepted. The four-byte character takes two units, so 64 of them reach 128
// and 65 make 130.
TEST(CheckSqlServerNameLength, CountsUtf16UnitsAsSqlServerDoes) {
    auto repeat = [](const std::string& piece, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += piece;
        return s;
    };
    const struct {
        std::string value;
        bool accepted;
    } cases[] = {
        {"", true},
        {std::string(128, 'p'), true},
        {std::string(129, 'p'), false},
        {repeat("密", 128), true},
        {repeat("密", 129), false},
        {repeat("\xF0\x9F\x98\x80", 64), true},  // a character outside the BMP counts twice
        {repeat("\xF0\x9F\x98\x80", 65), false},
    };
    for (const auto& c : cases) {
        if (c.accepted) {
            EXPECT_NO_THROW(CheckSqlServerNameLength(c.value, "password")) << c.value.size();
        } else {
            EXPECT_THROW(CheckSqlServerNameLength(c.value, "password"), DbError) << c.value.size();
        }
    }
    // Checks the wording, which gives the count in UTF-16 units: 65 times 2 is 130. That this
    // input throws is established by the last case above.
    try {
        CheckSqlServerNameLength(repeat("\xF0\x9F\x98\x80", 65), "password");
    } catch (const DbError& e) {
        EXPECT_EQ(e.description(), "The password has 130 characters; SQL Server takes at most 128.");
    }
}

#ifndef _WIN32  // FreeTDS forms; on Windows the system's driver reads the name itself
// Here a closing brace is not doubled. A value that holds one is written bare, and other values
// are put in braces, the empty one included.
TEST(EscapeFreeTdsValue, BracesUnlessAClosingBraceForbidsThem) {
    const EscapeCase cases[] = {
        {"", "{}"},     {"a;b", "{a;b}"}, {"a=b", "{a=b}"},   {" x ", "{ x }"}, {"{a", "{{a}"},
        {"a}b", "a}b"}, {"}", "}"},       {" a}} ", " a}} "}, {"x=}", "x=}"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeFreeTdsValue(c.value, "password"), c.expected) << c.value;
}

// A bare value ends at a semicolon, and one that starts with "{" would be taken for a braced
// value. So "}" together with ";" has no usable form, nor has "}" after a leading "{". A NUL is
// refused in either form, and "a}" followed by a NUL reports the NUL.
TEST(EscapeFreeTdsValue, RefusesWhatNoFormCarriesWholeAndSaysWhy) {
    const std::string both = "The FreeTDS driver cannot take a password that holds both \"}\" and \";\".";
    const std::string brace = "The FreeTDS driver cannot take a password that begins with \"{\" and holds \"}\".";
    const std::string nul = "The FreeTDS driver cannot take a password that holds a NUL character.";
    const EscapeCase cases[] = {
        {"a};b", both},
        {"x;SERVER={evil}", both},
        {"};", both},
        {"{a}", brace},
        {"{ab}", brace},
        {"{}", brace},
        {"{x}y", brace},
        {std::string("a}\0", 3), nul},
        {std::string("a\0", 2), nul},
    };
    for (const auto& c : cases) {
        try {
            EscapeFreeTdsValue(c.value, "password");
            // Does not stop the test, so the remaining values are still tried.
            ADD_FAILURE() << "accepted " << c.value;
        } catch (const DbError& e) {
            EXPECT_EQ(e.description(), c.expected) << c.value;
        }
    }
}

// A data source as the user writes it, and the server and port expected from it. The port is text
// and is empty when none was named.
struct SourceCase {
    std::string dataSource;
    ServerAddress expected;
};

// "(local)" in either case, "." and an empty source become localhost, and an instance after them
// is kept: ".\INST,1500" gives localhost\INST and 1500. The "tcp:" prefix and blanks around the
// parts are dropped, and the port is normalized, so "01433" becomes "1433".
TEST(ParseDataSource, NamesHostInstanceAndPort) {
    const SourceCase cases[] = {
        {"(local)", {"localhost", ""}},
        {"(LOCAL)", {"localhost", ""}},
        {".", {"localhost", ""}},
        {"", {"localhost", ""}},
        {"  dbhost  ", {"dbhost", ""}},
        {"10.0.0.5", {"10.0.0.5", ""}},
        {"dbhost\\SQLEXPRESS", {"dbhost\\SQLEXPRESS", ""}},
        {"(local)\\SQLEXPRESS", {"localhost\\SQLEXPRESS", ""}},
        {".\\INST,1500", {"localhost\\INST", "1500"}},
        {"dbhost,1433", {"dbhost", "1433"}},
        {"dbhost , 1500 ", {"dbhost", "1500"}},
        {"dbhost,01433", {"dbhost", "1433"}},
        {"tcp:dbhost,2433", {"dbhost", "2433"}},
        {"(local),1600", {"localhost", "1600"}},
        {"服务器", {"服务器", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDataSource(c.dataSource), c.expected) << c.dataSource;
}

// A comma promises a port, so nothing after it is an error rather than a default. 65536 is one
// above the largest port number, and signs, exponents and inner blanks are refused. The message
// must quote the source in full.
TEST(ParseDataSource, RefusesAPortThatIsNoPort) {
    for (const char* source : {"dbhost,", "dbhost,abc", "dbhost,0", "dbhost,65536", "dbhost,-1", "dbhost,1e3",
                               "dbhost,14 33", "dbhost,999999"}) {
        try {
            ParseDataSource(source);
            ADD_FAILURE() << "accepted " << source;
        } catch (const DbError& e) {
            EXPECT_NE(e.description().find(source), std::string::npos) << e.description();
        }
    }
}

// Without port or instance, PORT is 1433. An instance without a port gets no PORT field, and a
// port that is named is written even beside an instance. An empty catalog leaves DATABASE out,
// while an empty password is still written as {}. In the last case the semicolons stay inside the
// braces, so SERVER=evil and DumpFile remain part of the password and the catalog.
TEST(BuildSqlServerConnectionString, WritesEveryValueInItsOwnField) {
    struct Case {
        ConnectionProperties props;
        std::string expected;
    };
    const Case cases[] = {
        {SqlServerProps("(local)", "SA", ""),
         "DRIVER={FreeTDS};SERVER={localhost};PORT={1433};UID={SA};PWD={};DATABASE={master};"
         "TDS_Version={7.1};ClientCharset={UTF-8};"},
        {SqlServerProps("db1\\ERP", "sa", "p;w=1"),
         "DRIVER={FreeTDS};SERVER={db1\\ERP};UID={sa};PWD={p;w=1};DATABASE={master};"
         "TDS_Version={7.1};ClientCharset={UTF-8};"},
        {SqlServerProps("db1\\ERP,1500", "sa", " x "),
         "DRIVER={FreeTDS};SERVER={db1\\ERP};PORT={1500};UID={sa};PWD={ x };DATABASE={master};"
         "TDS_Version={7.1};ClientCharset={UTF-8};"},
        {SqlServerProps("db1", "o'brien \"q\"", "a}b=c", ""),
         "DRIVER={FreeTDS};SERVER={db1};PORT={1433};UID={o'brien \"q\"};PWD=a}b=c;"
         "TDS_Version={7.1};ClientCharset={UTF-8};"},
        {SqlServerProps("db1", "sa", "x;SERVER=evil;PORT=1", "ZX库;DumpFile=/tmp/x"),
         "DRIVER={FreeTDS};SERVER={db1};PORT={1433};UID={sa};PWD={x;SERVER=evil;PORT=1};"
         "DATABASE={ZX库;DumpFile=/tmp/x};TDS_Version={7.1};ClientCharset={UTF-8};"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildSqlServerConnectionString(c.props, "FreeTDS"), c.expected);
}

// The driver may be a library path instead of a registered name and is written in braces like the
// other values. The comparison covers the start of the string alone.
TEST(BuildSqlServerConnectionString, TakesTheDriverPathAsAValue) {
    const std::string s =
        BuildSqlServerConnectionString(SqlServerProps(".", "sa", "pw"), "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");
    EXPECT_EQ(s.rfind("DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};SERVER={localhost};", 0), 0u) << s;
}

// Joins the parser to the builder. "PassWord = " is recognized despite its case and the blanks
// around the equals sign. The quotes around "a;b" belong to the OLE DB syntax and are gone before
// the value is put in braces.
TEST(BuildSqlServerConnectionString, ReadsTheKeysOfTheParsedOleDbString) {
    const ConnectionProperties p = quillan::db::ParseConnectionString(
        "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;PassWord = \"a;b\";Initial Catalog=master;"
        "Data Source=srv,1533");
    EXPECT_EQ(BuildSqlServerConnectionString(p, "FreeTDS"),
              "DRIVER={FreeTDS};SERVER={srv};PORT={1533};UID={sa};PWD={a;b};DATABASE={master};"
              "TDS_Version={7.1};ClientCharset={UTF-8};");
}

// One over-long password, then "}" with ";" in the password and in the user name, then a port that
// is no number. Each throws, so no connection string is returned in which part of a value could be
// read as a field of its own.
TEST(BuildSqlServerConnectionString, RefusesAValueThatCannotStayWhole) {
    EXPECT_THROW(BuildSqlServerConnectionString(SqlServerProps("db1", "sa", std::string(129, 'x')), "FreeTDS"),
                 DbError);
    EXPECT_THROW(BuildSqlServerConnectionString(SqlServerProps("db1", "sa", "a};DumpFile=/tmp/x"), "FreeTDS"), DbError);
    EXPECT_THROW(BuildSqlServerConnectionString(SqlServerProps("db1", "sa}x;", "pw"), "FreeTDS"), DbError);
    EXPECT_THROW(BuildSqlServerConnectionString(SqlServerProps("db1,port", "sa", "pw"), "FreeTDS"), DbError);
}

#endif

}  // namespace
