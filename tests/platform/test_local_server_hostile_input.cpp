// Inputs that once broke the local server under the fuzzer, kept as cases:
// each is refused with a clear error and the session goes on working.
#include <string>

#include "platform/db/local/tsql_parser.h"
#include "tests/platform/test_local_server_fixture.h"

namespace quillan::db::local::testing {
namespace {

std::string Chain(const std::string& term, const std::string& op, int terms) {
    std::string sql = term;
    for (int i = 1; i < terms; ++i) sql += op + term;
    return sql;
}

// A long chain of + or - built a tree as deep as the chain is long, and its
// translation (and destruction) overflowed the stack.
TEST_F(LocalServerTest, LongOperatorChainIsRefusedAsNestedTooDeeply) {
    for (const std::string& sql : {"SELECT " + Chain("1", "+", 20000), "SELECT " + Chain("'a'", "+", 20000),
                                   "SELECT " + Chain("ID", "-", 20000) + " FROM ZXDATA_001_2010..RDRECORD",
                                   "UPDATE ZXSYSTEM..ZA_IDENTITY SET iFatherId = " + Chain("iFatherId", "+", 20000)}) {
        const auto e = errorOf(sql);
        ASSERT_TRUE(e) << sql.substr(0, 60);
        EXPECT_EQ(e->nativeCode(), 191) << e->description();
    }
    EXPECT_EQ(scalar("SELECT " + Chain("1", "+", 20)), Int(20));
    EXPECT_EQ(identityRows(), (std::vector<std::string>{"001|RD|120|340", "001|BILLVOUCH|5|6", "002|RD|9|9"}));
}

TEST(TsqlParser, ChainFarBeyondTheLimitIsRefusedWithoutBuildingIt) {
    try {
        (void)ParseStatement("SELECT " + Chain("1", "+", 1000000));
        FAIL() << "parsed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.nativeCode(), 191) << e.description();
    }
}

}  // namespace
}  // namespace quillan::db::local::testing
