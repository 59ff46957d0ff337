#include <gtest/gtest.h>

#include <string>

#include "engine/mod_function.h"
#include "tests/engine/engine_test_fixture.h"

namespace quillan {
namespace {

class RoundTripTest : public testsupport::EngineTest {};

// Every table gets ids of its own, every type a wrong identity row (or none);
// after a repair of all 24 entries a check of the same entries finds nothing.
TEST_F(RoundTripTest, CheckFindsNothingAfterARepairOfEveryEntry) {
    std::int64_t next = 11;
    for (const erp::TableSpec& t : erp::CatalogueTables()) {
        std::vector<std::string> columns;
        std::vector<std::vector<db::Value>> rows(3);
        for (const auto& [column, type] : t.columns) {
            columns.push_back(column);
            for (int i = 0; i < 3; ++i) {
                const std::int64_t id = 100000000 * i + next++;  // long ids count by their last seven digits
                rows[i].push_back(type == "TEXT" ? db::Value::Text("XJ" + std::to_string(id)) : db::Value::Integer(id));
            }
        }
        rows.push_back(std::vector<db::Value>(columns.size(), db::Value::Null()));
        erp::InsertRows(server.path(), server.dataDb, t.name, columns, rows);
    }
    int n = 0;
    for (const VouchTypeInfo& e : VouchTypeCatalogue())
        if (++n % 3) Identity(e.vouchType, n, -n);  // every third type has no row

    auto checkAll = [] {
        quillan::Run().ResultText.clear();
        for (const VouchTypeInfo& e : VouchTypeCatalogue()) CheckVouchType(e.key);
        return quillan::Run().ResultText;
    };
    const std::string before = checkAll();
    EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 24 * 4);

    quillan::Run().ResultText.clear();
    for (const VouchTypeInfo& e : VouchTypeCatalogue()) RepairVouchType(e.key);
    EXPECT_EQ(quillan::Run().ResultText.find("修复失败"), std::string::npos) << quillan::Run().ResultText;

    EXPECT_EQ(checkAll(), "");
    EXPECT_TRUE(hooks.messages.empty()) << hooks.messages[0].text;
}

}  // namespace
}  // namespace quillan
