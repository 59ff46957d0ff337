#pragma once

// A local ERP server in a temporary directory (tests/support's FixtureServer: SA, ZXSYSTEM with
// account 001 and the periods of 2024, ZXDATA_001_2024 with every catalogue table empty), with
// Run() connected to it as the login window leaves it.
//
//   auto fx = quillan::test::FixtureRun::open();
//   quillan::erp::SetIdentity(fx->dir(), "001", "POMain", 5, 9);
//   quillan::erp::InsertIds(fx->dir(), fx->dataDb(), "PO_Pomain", "POID", {...});
//   ... drive the windows ...
//   fx.reset();   // closes the connection, empties Run(), removes the directory

#include <memory>
#include <string>

#include "tests/support/fixture_server.h"

namespace quillan::test {

class FixtureRun {
public:
    // Builds the server and connects Run() (AppTitle "Quillan", AccId, AccYear, DataDbName,
    // default database). Throws when the connection cannot be opened.
    static std::unique_ptr<FixtureRun> open();
    ~FixtureRun();

    const std::string& dir() const { return server_.path(); }
    const std::string& dataDb() const { return server_.dataDb; }
    const std::string& accId() const { return server_.accId; }
    const testsupport::FixtureServer& server() const { return server_; }

private:
    FixtureRun() = default;
    testsupport::FixtureServer server_;
};

}  // namespace quillan::test
