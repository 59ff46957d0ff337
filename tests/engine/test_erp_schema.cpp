/*
 * Checks the schema helpers that the engine tests use to fill and read their server: the table
 * list derived from the catalogue, and the ZA_Identity rows written, replaced and read back by
 * account and type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/temp_dir.h"
#include "tools/erp_schema/erp_schema.h"

namespace quillan {
namespace {

// The result points into `tables`, so the vector must outlive it; nullptr when no table has that
// name.
const erp::TableSpec* Find(const std::vector<erp::TableSpec>& tables, const std::string& name) {
    auto it = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.name == name; });
    return it == tables.end() ? nullptr : &*it;
}

TEST(ErpSchema, SharedTablesHoldAllTheirIdColumnsOnce) {
    const auto tables = erp::CatalogueTables();
    EXPECT_EQ(tables.size(), 43u);  // Key9/Key19 one entry; Key18, Key23 one table each; Ap_CloseBill shared
    const auto* close = Find(tables, "Ap_CloseBill");
    ASSERT_TRUE(close);
    // Vector equality also fixes the column order and rejects a column listed twice.
    EXPECT_EQ(close->columns,
              (std::vector<std::pair<std::string, std::string>>{{"cCancelNo", "TEXT"}, {"iID", "INTEGER"}}));
    const auto* mat = Find(tables, "OM_MOMaterials");
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat->columns,
              (std::vector<std::pair<std::string, std::string>>{{"MOID", "INTEGER"}, {"MOMaterialsID", "INTEGER"}}));
}

TEST(ErpSchema, IdentityRowsKeepDuplicatesAndNulls) {
    testsupport::TempDir dir;
    erp::CreateServer(dir.path(), "pw", db::local::HashStrength::Fast);
    erp::CreateSystemDatabase(dir.path());
    erp::InsertIdentityRow(dir.path(), {"001", "RD", 1, 2});
    erp::InsertIdentityRow(dir.path(), {"001", "RD", 1, 2});
    erp::InsertIdentityRow(dir.path(), {"001", "RD", std::nullopt, std::nullopt});
    erp::InsertIdentityRow(dir.path(), {"002", "RD", 3, 4});
    // Two identical rows plus the NULL row; the row of account 002 is filtered out.
    EXPECT_EQ(erp::ReadIdentityRows(dir.path(), "001", "RD").size(), 3u);
    EXPECT_EQ(erp::ReadIdentityRows(dir.path(), "001", "RD")[2],
              (erp::IdentityRow{"001", "RD", std::nullopt, std::nullopt}));
    // One row replaces all three of this account and type. The row of 002 survives, which makes
    // two in the whole table.
    erp::SetIdentity(dir.path(), "001", "RD", 7, 8);
    EXPECT_EQ(erp::ReadIdentityRows(dir.path(), "001", "RD"), (std::vector<erp::IdentityRow>{{"001", "RD", 7, 8}}));
    EXPECT_EQ(erp::ReadIdentityRows(dir.path()).size(), 2u);
}

}  // namespace
}  // namespace quillan
