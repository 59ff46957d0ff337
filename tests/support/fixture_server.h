#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace quillan::testsupport {

// A local ERP server in a temporary directory: login SA, ZXSYSTEM with one
// account and its periods, and that account's data database, all tables empty.
struct FixtureServer {
    explicit FixtureServer(std::string accId = "001", int year = 2024, std::string password = "sa-Pass1");
    // Closes the run's connection before the folder goes: Windows cannot
    // remove files that a connection still holds open.
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    TempDir dir;
    std::string password;
    std::string accId;
    int year;
    std::string dataDb;  // ZXDATA_<acc>_<year>

    const std::string& path() const { return dir.path(); }
};

// Puts the run context into the state the login window leaves: the program
// title set, the connection open as SA on `server`, the account chosen and the
// data database the default one. Throws when the connection cannot be opened.
void OpenRunOn(const FixtureServer& server);
void OpenRunOn(const std::string& directory, const std::string& password, const std::string& accId,
               const std::string& dataDb);

// Closes the connection and empties every field of the run context.
void ResetRun();

}  // namespace quillan::testsupport
