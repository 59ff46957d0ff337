#pragma once

// Builds ERP databases in a local server directory: the SA login, ZXSYSTEM with
// its account, period and identity tables, and data databases holding every
// document table of the catalogue. Used by the sample-server program and by
// the tests' fixtures. Every failure throws std::runtime_error.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/local/local_server.h"
#include "platform/db/value.h"

namespace quillan::erp {

// One row of ZA_IDENTITY; an empty optional is NULL.
struct IdentityRow {
    std::optional<std::string> accId;
    std::optional<std::string> vouchType;
    std::optional<std::int64_t> fatherId;
    std::optional<std::int64_t> childId;
    bool operator==(const IdentityRow&) const = default;
};

// One document table of a data database: its name and its columns with SQLite types.
struct TableSpec {
    std::string name;
    std::vector<std::pair<std::string, std::string>> columns;  // (column, "INTEGER" | "TEXT")
};

// Every document table the catalogue names, each once with all its id columns.
std::vector<TableSpec> CatalogueTables();

// "ZXDATA_" + account + "_" + year.
std::string DataDatabaseName(const std::string& accId, int year);

// Creates the directory and master.db with the login SA.
void CreateServer(const std::string& dir, const std::string& saPassword,
                  db::local::HashStrength strength = db::local::HashStrength::Interactive);

// Creates ZXSYSTEM with empty ZA_ACCOUNT, ZA_period and ZA_IDENTITY (existing tables are kept).
void CreateSystemDatabase(const std::string& dir);
void AddAccount(const std::string& dir, const std::string& accId, const std::string& accName);
void AddPeriod(const std::string& dir, const std::string& accId, int year, int period);

// Replaces every identity row of (accId, vouchType) by one row with these counters.
void SetIdentity(const std::string& dir, const std::string& accId, const std::string& vouchType, std::int64_t fatherId,
                 std::int64_t childId);
// Appends a row as given: duplicates and NULLs allowed.
void InsertIdentityRow(const std::string& dir, const IdentityRow& row);
// The rows of (accId, vouchType) in storage order; without arguments, all rows.
std::vector<IdentityRow> ReadIdentityRows(const std::string& dir, const std::optional<std::string>& accId = {},
                                          const std::optional<std::string>& vouchType = {});

// Creates ZXDATA_<acc>_<year> with every catalogue table, empty; returns its name.
std::string CreateDataDatabase(const std::string& dir, const std::string& accId, int year);
// Creates a data database under any name (names with blanks or brackets for tests).
void CreateDataDatabaseNamed(const std::string& dir, const std::string& dbName);

// Appends one row per value into `column` of `table` (other columns NULL), in one transaction.
// A value may be Null, Integer or Text.
void InsertIds(const std::string& dir, const std::string& dbName, const std::string& table, const std::string& column,
               const std::vector<db::Value>& values);
// Appends rows for several columns at once; each row holds one value per column.
void InsertRows(const std::string& dir, const std::string& dbName, const std::string& table,
                const std::vector<std::string>& columns, const std::vector<std::vector<db::Value>>& rows);
// Removes every row of a table.
void ClearTable(const std::string& dir, const std::string& dbName, const std::string& table);
void DropTable(const std::string& dir, const std::string& dbName, const std::string& table);

}  // namespace quillan::erp
