// The tool's largest-id statements through the local server against the bare
// SQLite query that computes the same number. The tool's form must stay within
// twice the bare query's time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/db/local/local_server.h"
#include "platform/db/provider.h"

namespace {

namespace local = quillan::db::local;
// Must equal the row limit written in the SQL of Server's constructor, because the rows/s counter
// is computed from it.
constexpr int kRows = 1000000;
constexpr double kLimit = 2.0;

// The plain form takes the last seven characters of the id as a number; the XJ form below first
// drops the two leading letters.
const char* const kToolPlain = "Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ZXDATA_001_2010..RDRECORD";
const char* const kToolXj =
    "Select MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) from ZXDATA_001_2010..Ap_CloseBill";
// In SQLite substr(x,-7) does the work of RIGHT(x,7), and substr(x,3) in the next query that of
// right(x,len(x)-2). XJ0007919 becomes 0007919 and then 7919.
const char* const kBarePlain = "SELECT MAX(CAST(substr(CAST(ifnull(ID,0) AS TEXT),-7) AS INTEGER)) FROM RDRECORD";
const char* const kBareXj = "SELECT MAX(CAST(substr(ifnull(substr(cCancelNo,3),'0'),-7) AS INTEGER)) FROM Ap_CloseBill";

// Runs one or more statements and throws on failure. The message is copied first because SQLite
// allocated it and sqlite3_free must release it.
void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string message = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(message);
    }
}

// One server for the whole process: login SA and a data database with 10^6
// integer ids and 10^6 text ids 'XJ' + 7 digits.
struct Server {
    // Creates the login, writes the data file through a connection of its own and closes that,
    // then opens the two connections that are compared: the tool's session and a read-only SQLite
    // handle on the same file.
    Server() {
        char pattern[] = "/tmp/quillan-bench-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        local::CreateLogin(dir, "SA", "bench", local::HashStrength::Fast);
        sqlite3* db = nullptr;
        sqlite3_open((dir + "/ZXDATA_001_2010.db").c_str(), &db);
        // Without a journal or syncing, and in one transaction, the two million inserts go
        // quickly; the file is scratch data, so durability does not matter. For i = 1 the rows are
        // 1000007919 and XJ0007919, both reduced to 7919. The remainder stays below 9000000, so it
        // fits in seven digits, and both tables have the same maximum.
        Exec(db,
             "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
             "CREATE TABLE RDRECORD (ID INTEGER);"
             "CREATE TABLE Ap_CloseBill (cCancelNo TEXT);"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
             "INSERT INTO RDRECORD SELECT 1000000000 + (i * 7919) % 9000000 FROM n;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
             "INSERT INTO Ap_CloseBill SELECT printf('XJ%07d', (i * 7919) % 9000000) FROM n;"
             "COMMIT;");
        sqlite3_close(db);
        session = local::OpenLocalSession(dir, "SA", "bench", "master");
        sqlite3_open_v2((dir + "/ZXDATA_001_2010.db").c_str(), &bare, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Server() {
        // Both connections are closed before their directory is removed.
        sqlite3_close(bare);
        session.reset();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    std::unique_ptr<quillan::db::Session> session;
    sqlite3* bare = nullptr;
};

// The server is built at the first call and destroyed at normal process exit, which also deletes
// its directory.
Server& TheServer() {
    static Server server;
    return server;
}

std::int64_t Tool(const char* sql) {
    // The at() calls throw if the result has no row or column, so an empty answer cannot pass for
    // a number.
    const quillan::db::ResultTable t = TheServer().session->execute(sql, 0);
    return t.rows.at(0).at(0).asInteger();
}

// Prepares, steps and finalizes on each call, so compiling the statement is part of the measured
// time. A failed prepare leaves stmt null; the step then does not return a row and the error is
// thrown.
std::int64_t Bare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(TheServer().bare, sql, -1, &stmt, nullptr);
    if (sqlite3_step(stmt) != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(TheServer().bare));
    const std::int64_t v = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return v;
}

template <std::int64_t (*Run)(const char*)>
void Measure(benchmark::State& state, const char* sql) {
    // The query function is a template argument, so both sides share this same loop. The last
    // result is shown as a counter, which lets a reader compare the maxima in the output.
    std::int64_t result = 0;
    for (auto _ : state) {
        result = Run(sql);
        benchmark::DoNotOptimize(result);
    }
    state.counters["max"] = static_cast<double>(result);
    // This kind of counter is multiplied by the iterations and divided by the elapsed time, which
    // gives rows per second.
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Tool(benchmark::State& state, const char* sql) { Measure<Tool>(state, sql); }
void BM_Bare(benchmark::State& state, const char* sql) { Measure<Bare>(state, sql); }

// UseRealTime adds /real_time to the benchmark's name, and main looks the results up under that
// full name.
BENCHMARK_CAPTURE(BM_Tool, plain, kToolPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Bare, plain, kBarePlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Tool, xj, kToolXj)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Bare, xj, kBareXj)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's time per iteration so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Leaves out aggregates and failed runs; with repetitions the last one stays in the map. The
    // stored times are in the benchmark's own unit, milliseconds here, which is how main prints
    // them. The base class still prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TheServer();  // build the tables before any timing
    // A ratio means something only if both statements compute the same number, so a mismatch ends
    // the program before anything is timed.
    if (Tool(kToolPlain) != Bare(kBarePlain) || Tool(kToolXj) != Bare(kBareXj)) {
        std::fprintf(stderr, "the tool's statements and the bare queries disagree\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool within = true;
    for (const char* form : {"plain", "xj"}) {
        const auto tool = reporter.seconds.find(std::string("BM_Tool/") + form + "/real_time");
        const auto bare = reporter.seconds.find(std::string("BM_Bare/") + form + "/real_time");
        // A form that was filtered out or failed has no time on one side; it is passed over and
        // does not affect the exit status.
        if (tool == reporter.seconds.end() || bare == reporter.seconds.end()) continue;
        // For example, 300 ms against 200 ms gives 1.50, which is within the limit of 2.0.
        const double ratio = tool->second / bare->second;
        within &= ratio <= kLimit;
        std::printf("%-5s form: tool %.1f ms, bare SQLite %.1f ms, ratio %.2f (limit %.1f)%s\n", form, tool->second,
                    bare->second, ratio, kLimit, ratio <= kLimit ? "" : "  ABOVE THE LIMIT");
    }
    benchmark::Shutdown();
    return within ? 0 : 1;
}
