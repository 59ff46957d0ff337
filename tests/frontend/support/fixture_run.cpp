/*
 * Connects Run() to a new fixture server and resets it in the destructor body, before the server_
 * member is destroyed.
 */
#include "tests/frontend/support/fixture_run.h"

#include <string>

#include "engine/run_context.h"

namespace quillan::test {

std::unique_ptr<FixtureRun> FixtureRun::open() {
    std::unique_ptr<FixtureRun> fx(new FixtureRun);
    testsupport::OpenRunOn(fx->server_);
    Run().AccYear = std::to_string(fx->server_.year);
    return fx;
}

FixtureRun::~FixtureRun() { testsupport::ResetRun(); }

}  // namespace quillan::test
