// Check and repair runs over all 24 catalogue entries on a local server whose
// largest tables hold 10^5 rows. Also counts the statements sent per entry
// and fails when they are not three (with a detail table) or two (without)
// for a check, and two for a repair. A whole check run must stay within a
// budget per document row its statements scan: a multiple of what SQLite's
// own cheapest scan of the same columns (max(id) over each table, on a
// connection of its own) costs per row on the same machine in the same run.
// The two are interleaved and the fastest of a few runs of each counts, as a
// shared machine only ever adds time, and a slow spell hits both alike.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "engine/hooks.h"
#include "engine/mod_function.h"
#include "engine/run_context.h"
#include "engine/vouch_type_catalogue.h"
#include "tools/erp_schema/erp_schema.h"

namespace {

using namespace quillan;

constexpr int kLargeRows = 100000;
constexpr int kMainRows = 10000;
// 1.1 to 1.4 here; 2.3 to 2.4 before the largest-id forms ran as one aggregate.
constexpr double kCheckBudgetPerFloor = 1.6;
constexpr int kRepetitions = 5;
const std::string kPassword = "bench-Pass1";

// Counts boxes so that a failing statement cannot pass for a fast one.
class CountingHooks final : public UiHooks {
public:
    // Answers Ok without showing anything and keeps the last text, which BuildServer and Verify
    // quote when they report an error.
    MsgAnswer ShowMessage(const std::string& text, MsgButtons, MsgIcon, const std::string&) override {
        ++boxes;
        lastBox = text;
        return MsgAnswer::Ok;
    }
    void SetProgressText(const std::string&) override {}
    void DoEvents() override {}
    int boxes = 0;
    std::string lastBox;
};

CountingHooks hooks;
std::string serverDir;
std::map<std::string, int> checkCounts, repairCounts;
bool countsWrong = false;
std::int64_t scannedPerCheck = 0;  // rows of the main and detail tables of every entry
std::string dataDbFile;

void BuildServer() {
    char pattern[] = "/tmp/quillan-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    serverDir = pattern;
    erp::CreateServer(serverDir, kPassword, db::local::HashStrength::Fast);
    erp::CreateSystemDatabase(serverDir);
    erp::AddAccount(serverDir, "001", "Bench");
    erp::AddPeriod(serverDir, "001", 2024, 1);
    const std::string dataDb = erp::CreateDataDatabase(serverDir, "001", 2024);
    dataDbFile = serverDir + "/" + dataDb + ".db";

    std::map<std::string, bool> isMain;
    for (const VouchTypeInfo& e : VouchTypeCatalogue()) {
        isMain.emplace(e.mainTable, true);
        if (!e.detailTable.empty()) isMain[e.detailTable] = false;  // a table on a line side is large
    }
    std::map<std::string, int> rowsOf;
    for (const erp::TableSpec& t : erp::CatalogueTables()) {
        const int count = isMain[t.name] ? kMainRows : kLargeRows;
        rowsOf[t.name] = count;
        std::vector<std::string> columns;
        for (const auto& c : t.columns) columns.push_back(c.first);
        std::vector<std::vector<db::Value>> rows(count);
        for (int i = 0; i < count; ++i)
            for (const auto& [column, type] : t.columns) {
                const std::int64_t id = 1000000000LL + i;
                rows[i].push_back(type == "TEXT" ? db::Value::Text("XJ" + std::to_string(id)) : db::Value::Integer(id));
            }
        erp::InsertRows(serverDir, dataDb, t.name, columns, rows);
    }
    int n = 0;
    for (const VouchTypeInfo& e : VouchTypeCatalogue()) {
        ++n;
        erp::SetIdentity(serverDir, "001", e.vouchType, n, n);
        scannedPerCheck += rowsOf.at(e.mainTable) + (e.detailTable.empty() ? 0 : rowsOf.at(e.detailTable));
    }

    Run().AppTitle = "Quillan";
    InstallHooks(&hooks);
    if (!ConnectServer(serverDir, "SA", kPassword)) {
        std::fprintf(stderr, "cannot connect: %s\n", hooks.lastBox.c_str());
        std::abort();
    }
    Run().AccId = "001";
    Run().DataDbName = dataDb;
    UseServerConnection().SetDefaultDatabase(dataDb);
}

// Runs `step` for Key1..Key24 and counts the statements of each key.
template <typename Step>
std::map<std::string, int> RunAll(Step step) {
    std::map<std::string, int> counts;
    std::string current;
    // The observer holds references to the locals counts and current, so it is removed again
    // before this function returns.
    UseServerConnection().SetStatementObserver([&](std::string_view) { ++counts[current]; });
    for (const VouchTypeInfo& e : VouchTypeCatalogue()) {
        current = e.key;
        // Creates the entry with 0, so that a key that sends no statement fails in Verify instead
        // of being absent from the map.
        counts[current];
        step(e.key);
    }
    UseServerConnection().SetStatementObserver(nullptr);
    return counts;
}

// A check reads the identity row and the main maximum, plus the detail maximum if there is a
// detail table: 2 or 3 statements. A repair sends its lookup and one UPDATE or INSERT. Returns
// false after marking the benchmark as failed.
bool Verify(benchmark::State& state, const std::map<std::string, int>& counts, bool repair) {
    for (const auto& [key, count] : counts) {
        const int expected = repair ? 2 : (FindVouchType(key)->detailTable.empty() ? 2 : 3);
        if (count != expected) {
            countsWrong = true;
            state.SkipWithError(
                (key + ": " + std::to_string(count) + " statements, expected " + std::to_string(expected)).c_str());
            return false;
        }
    }
    // The engine turns exceptions into message boxes, so this count is how they become visible
    // here. It is not reset, so one box makes each later call fail too.
    if (hooks.boxes) {
        countsWrong = true;
        state.SkipWithError(("error box: " + hooks.lastBox).c_str());
        return false;
    }
    return true;
}

void BM_CheckRun(benchmark::State& state) {
    for (auto _ : state) {
        // The engine appends to the report; without clearing, the text would grow from one
        // iteration to the next.
        Run().ResultText.clear();
        checkCounts = RunAll([](const std::string& key) { CheckVouchType(key); });
        if (!Verify(state, checkCounts, false)) return;
    }
    state.counters["entries"] = 24;
}

void BM_RepairRun(benchmark::State& state) {
    for (auto _ : state) {
        Run().ResultText.clear();
        repairCounts = RunAll([](const std::string& key) { RepairVouchType(key); });
        if (!Verify(state, repairCounts, true)) return;
        // Looks in the report for the failure wording, in addition to the message boxes that
        // Verify has already checked.
        if (Run().ResultText.find("修复失败") != std::string::npos) {
            countsWrong = true;
            state.SkipWithError("a repair failed");
            return;
        }
    }
    state.counters["entries"] = 24;
}

// SQLite's own cheapest scan of every table and id column a check run reads.
void BM_Floor(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dataDbFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        countsWrong = true;
        state.SkipWithError("cannot open the data database");
        return;
    }
    std::vector<sqlite3_stmt*> scans;
    for (const VouchTypeInfo& e : VouchTypeCatalogue()) {
        std::vector<std::string> sql = {"SELECT max(" + e.mainIdColumn + ") FROM " + e.mainTable};
        if (!e.detailTable.empty()) sql.push_back("SELECT max(" + e.detailIdColumn + ") FROM " + e.detailTable);
        for (const std::string& text : sql) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
                countsWrong = true;
                state.SkipWithError(("cannot prepare " + text).c_str());
            }
            scans.push_back(stmt);
        }
    }
    for (auto _ : state) {
        for (sqlite3_stmt* stmt : scans) {
            if (!stmt || sqlite3_step(stmt) != SQLITE_ROW) {
                countsWrong = true;
                state.SkipWithError("a floor scan failed");
                break;
            }
            benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
            sqlite3_reset(stmt);
        }
    }
    for (sqlite3_stmt* stmt : scans) sqlite3_finalize(stmt);
    sqlite3_close(db);
}

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_CheckRun)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", Minimum)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_Floor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", Minimum)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_RepairRun)->Unit(benchmark::kMillisecond);

// The fastest check run and the fastest floor, in seconds.
class CheckRunReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "min" || run.error_occurred) continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_name.function_name == "BM_CheckRun") fastestCheck = seconds;
            if (run.run_name.function_name == "BM_Floor") fastestFloor = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double fastestCheck = 0;
    double fastestFloor = 0;
};

void PrintCounts(const char* what, const std::map<std::string, int>& counts) {
    std::printf("%s statements per entry:", what);
    for (const VouchTypeInfo& e : VouchTypeCatalogue()) {
        // Prints -1 for a key without a count, as happens when a command-line filter leaves the
        // benchmark out.
        auto it = counts.find(e.key);
        std::printf(" %s=%d", e.key.c_str(), it == counts.end() ? -1 : it->second);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (!quillan::bench::InitializeInterleaved(argc, argv)) return 1;
    BuildServer();
    CheckRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintCounts("check", checkCounts);
    PrintCounts("repair", repairCounts);
    bool withinBudget = true;
    if (reporter.fastestCheck > 0 && reporter.fastestFloor > 0) {
        const double rows = static_cast<double>(scannedPerCheck);
        const double perRow = reporter.fastestCheck * 1e9 / rows;
        const double floorPerRow = reporter.fastestFloor * 1e9 / rows;
        const double budget = kCheckBudgetPerFloor * floorPerRow;
        withinBudget = perRow <= budget;
        std::printf(
            "check run: %.1f ns per scanned row over %lld rows (budget %.1f: %.2f x the floor's %.1f; check/floor = "
            "%.2f)%s\n",
            perRow, static_cast<long long>(scannedPerCheck), budget, kCheckBudgetPerFloor, floorPerRow,
            perRow / floorPerRow, withinBudget ? "" : "  ABOVE THE BUDGET");
    } else {
        std::printf("check run not measured against its floor (left out by a filter)\n");
    }
    DisconnectServer();
    InstallHooks(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(serverDir, ec);
    if (countsWrong) {
        std::printf("statement counts or results wrong\n");
        return 1;
    }
    std::printf("statement counts as expected: 3 per check with a detail table, 2 without, 2 per repair\n");
    return withinBudget ? 0 : 1;
}
