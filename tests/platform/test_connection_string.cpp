/*
 * Checks the connection-string parser, the quoting helper that feeds it, and how a connection that
 * is not open behaves. A table of strings runs through one parameterised test, while the refused
 * strings share a loop. The quoting cases go through QuoteConnectionValue and back through
 * ParseConnectionString, so the two functions must agree on the same rules.
 */
#include <gtest/gtest.h>

#include "platform/db/connection.h"
#include "platform/db/connection_string.h"
#include "platform/db/db_error.h"

using quillan::db::ConnectionProperties;
using quillan::db::DbError;
using quillan::db::ParseConnectionString;
using quillan::db::QuoteConnectionValue;

namespace {

struct ParseCase {
    const char* text;
    const char* key;
    const char* expected;
};

class ParseValue : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseValue, GivesTheValue) {
    const ParseCase& c = GetParam();
    const ConnectionProperties props = ParseConnectionString(c.text);
    // An ASSERT stops the case here, because the next line dereferences the optional.
    ASSERT_TRUE(props.get(c.key).has_value()) << c.text;
    EXPECT_EQ(*props.get(c.key), c.expected) << c.text;
}

// Keys match without regard to case, and blanks around bare values are dropped while quoted values
// keep theirs. A doubled quote stands for one, so 'it''s' gives it's, and Key==Name=v sets the key
// key=name. The later of two equal keys wins: A=1;A=2 gives 2.
INSTANTIATE_TEST_SUITE_P(
    OleDbRules, ParseValue,
    ::testing::Values(
        ParseCase{"Provider=SQLOLEDB.1;User ID=SA", "user id", "SA"},
        ParseCase{"PassWord = secret;Data Source=(local)", "Password", "secret"},
        ParseCase{"  Data Source  =  srv  ;", "data source", "srv"},
        ParseCase{"PassWord = \"a;b\";Initial Catalog=master", "password", "a;b"},
        ParseCase{"PassWord = \"say \"\"hi\"\"\";X=1", "password", "say \"hi\""},
        ParseCase{"PassWord = 'it''s';X=1", "password", "it's"},
        ParseCase{"PassWord = 'a\"b';X=1", "password", "a\"b"},
        ParseCase{"PassWord = \" padded \";X=1", "password", " padded "},
        ParseCase{"PassWord = a=b=c;X=1", "password", "a=b=c"},
        ParseCase{"PassWord = ;Initial Catalog=master", "password", ""},
        ParseCase{"Data Source=/tmp/srv dir", "Data Source", "/tmp/srv dir"},
        ParseCase{"Key==Name=v", "key=name", "v"},
        ParseCase{"A=1;A=2", "a", "2"},
        ParseCase{"User ID=管理员;X=1", "User ID", "管理员"}));

TEST(ParseConnectionString, MalformedStringsAreRefused) {
    // In order: a quote that is not closed, a pair without a key, a key without an equals sign,
    // and text after a closing quote.
    for (const char* text : {"PassWord = \"unclosed;X=1", "=value", "Keyword;X=1", "P=\"a\"b;X=1"}) {
        EXPECT_THROW(ParseConnectionString(text), DbError) << text;
    }
}

TEST(ParseConnectionString, EmptyPairsAreSkipped) {
    const ConnectionProperties props = ParseConnectionString(";;A=1;;B=2;");
    EXPECT_EQ(props.valueOr("A", "?"), "1");
    EXPECT_EQ(props.valueOr("B", "?"), "2");
    EXPECT_EQ(props.entries().size(), 2u);
}

TEST(QuoteConnectionValue, QuotesOnlyWhenNeededAndRoundTrips) {
    // Inner blanks and inner equals signs stay bare; a semicolon, a quote, a leading equals sign
    // or a blank at either end calls for quotes.
    struct Case {
        const char* value;
        const char* quoted;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"in side", "in side"},
        {"a=b", "a=b"},
        {"a;b", "\"a;b\""},
        {"it's", "\"it's\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"x;User ID=evil", "\"x;User ID=evil\""},
        {"=lead", "\"=lead\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuoteConnectionValue(c.value), c.quoted) << c.value;
        // Left unquoted, x;User ID=evil would come back as evil, since the later key wins.
        const std::string text = std::string("User ID=") + QuoteConnectionValue(c.value) + ";Data Source=srv";
        const ConnectionProperties props = ParseConnectionString(text);
        EXPECT_EQ(props.valueOr("User ID", "?"), c.value) << text;
        EXPECT_EQ(props.valueOr("Data Source", "?"), "srv") << text;
    }
}

TEST(Connection, ClosedConnectionRefusesWork) {
    quillan::db::Connection conn;
    EXPECT_EQ(conn.State(), quillan::db::adStateClosed);
    EXPECT_THROW(conn.Execute("Select 1"), DbError);
    // Closing a connection that is not open is an error, not a silent no-op.
    EXPECT_THROW(conn.Close(), DbError);
    EXPECT_THROW(conn.SetDefaultDatabase("master"), DbError);
    quillan::db::Recordset rs;
    EXPECT_THROW(rs.Open("Select 1", conn), DbError);
    EXPECT_EQ(rs.State(), quillan::db::adStateClosed);
    EXPECT_THROW(rs.RecordCount(), DbError);
}

TEST(Connection, MalformedConnectionStringLeavesItClosed) {
    quillan::db::Connection conn;
    EXPECT_THROW(conn.Open("Data Source=\"unclosed"), DbError);
    EXPECT_EQ(conn.State(), quillan::db::adStateClosed);
}

}  // namespace
