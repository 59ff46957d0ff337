#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/run_context.h"
#include "engine/vouch_type_catalogue.h"
#include "tests/support/fixture_server.h"
#include "tests/support/recording_hooks.h"
#include "tools/erp_schema/erp_schema.h"

namespace quillan::testsupport {

// A fixture server with the run context connected to it, the hooks recorded
// and every statement the engine sends recorded too (also into hooks.calls as
// "sql:<text>", so that the order against progress and events shows).
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRun();
        OpenRunOn(server);
        Observe();
        hooks.clear();
    }
    void TearDown() override { ResetRun(); }

    void Observe() {
        UseServerConnection().SetStatementObserver([this](std::string_view sql) {
            statements.emplace_back(sql);
            hooks.calls.push_back("sql:" + std::string(sql));
        });
    }

    // Fills one id column of a data table with integers.
    void Ids(const std::string& table, const std::string& column, const std::vector<std::int64_t>& ids) {
        std::vector<db::Value> values;
        for (auto id : ids) values.push_back(db::Value::Integer(id));
        erp::InsertIds(server.path(), server.dataDb, table, column, values);
    }
    void Values(const std::string& table, const std::string& column, const std::vector<db::Value>& values) {
        erp::InsertIds(server.path(), server.dataDb, table, column, values);
    }
    void Identity(const std::string& type, std::int64_t father, std::int64_t child) {
        erp::InsertIdentityRow(server.path(), {server.accId, type, father, child});
    }
    std::vector<erp::IdentityRow> IdentityRows(const std::string& type) {
        return erp::ReadIdentityRows(server.path(), server.accId, type);
    }

    struct Numbers {
        std::int32_t identFather, realFather, identChild, realChild;
        bool operator==(const Numbers&) const = default;
        friend void PrintTo(const Numbers& n, std::ostream* os) {
            *os << "(" << n.identFather << "," << n.realFather << "," << n.identChild << "," << n.realChild << ")";
        }
    };
    static Numbers Current() {
        const RunContext& r = quillan::Run();
        return {r.IdentFatherId, r.RealMaxFatherId, r.IdentChildId, r.RealMaxChildId};
    }

    FixtureServer server;
    RecordingHooks hooks;
    std::vector<std::string> statements;
};

}  // namespace quillan::testsupport
