#include "tests/support/fixture_server.h"

#include <stdexcept>

#include "engine/mod_function.h"
#include "engine/run_context.h"
#include "tools/erp_schema/erp_schema.h"

namespace quillan::testsupport {

FixtureServer::FixtureServer(std::string acc, int y, std::string pass)
    : password(std::move(pass)), accId(std::move(acc)), year(y) {
    // From here on the members are used, since the parameters have been moved from.
    erp::CreateServer(dir.path(), password, db::local::HashStrength::Fast);
    erp::CreateSystemDatabase(dir.path());
    erp::AddAccount(dir.path(), accId, "Fixture account");
    for (int period = 1; period <= 12; ++period) erp::AddPeriod(dir.path(), accId, year, period);
    dataDb = erp::CreateDataDatabase(dir.path(), accId, year);
}

FixtureServer::~FixtureServer() {
    RunContext& run = Run();
    if (run.ServerConnection && run.ServerConnection->State() == db::adStateOpen) run.ServerConnection->Close();
}

void OpenRunOn(const FixtureServer& server) { OpenRunOn(server.path(), server.password, server.accId, server.dataDb); }

void OpenRunOn(const std::string& directory, const std::string& password, const std::string& accId,
               const std::string& dataDb) {
    RunContext& run = Run();
    run.AppTitle = "Quillan";
    // A failed connection throws before the account and default database are set, though the title
    // has already changed.
    if (!ConnectServer(directory, "SA", password)) throw std::runtime_error("cannot connect to " + directory);
    run.AccId = accId;
    run.DataDbName = dataDb;
    UseServerConnection().SetDefaultDatabase(dataDb);
}

void ResetRun() {
    RunContext& run = Run();
    // The connection may be missing or already closed, so calling this twice is harmless.
    if (run.ServerConnection && run.ServerConnection->State() == db::adStateOpen) run.ServerConnection->Close();
    run = RunContext{};
}

}  // namespace quillan::testsupport
