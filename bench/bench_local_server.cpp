// The tool's largest-id statements through the local server, side by side in
// one run with:
//   translated  the SQLite statement the translator makes of it, run bare on a
//               connection of its own (what the session adds is the difference);
//   floor       SQLite's own cheapest scan of the same column: max(ID) for the
//               plain form, max(length(cCancelNo)) for the XJ form.
// Over 10^6 and 10^7 rows of tables with a few columns besides the id. Every
// variant runs several times, interleaved in random order; the fastest run of
// each counts, since a shared machine only ever adds time. The program prints
// "plain/floor = X.XX" and "xj/floor = X.XX" (the larger of the two sizes) and
// fails when either is above its limit, or when any variant gives a wrong result.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "platform/db/local/catalog.h"
#include "platform/db/local/local_server.h"
#include "platform/db/local/sqlite_codegen.h"
#include "platform/db/local/tsql_functions.h"
#include "platform/db/local/tsql_parser.h"
#include "platform/db/provider.h"

namespace {

namespace local = quillan::db::local;

constexpr double kPlainLimit = 1.3;
constexpr double kXjLimit = 1.6;
constexpr int kRepetitions = 7;

struct Size {
    const char* label;
    std::int64_t rows;
};
const Size kSizes[] = {{"10^6", 1000000}, {"10^7", 10000000}};

struct Form {
    const char* name;
    const char* table;
    const char* columns;     // of the table, the id first
    const char* idValue;     // SQL for the id of row i
    const char* toolPrefix;  // the statement up to "from <database>.."
    const char* floorSql;    // up to "<alias>.<table>"
    double limit;
};
const Form kForms[] = {
    {"plain", "RDRECORD", "ID INTEGER, cCode TEXT, dDate TEXT, cMaker TEXT, iAmount REAL",
     "1000000000 + (i * 7919) % 9000000", "Select MAX(CAST(RIGHT(isnull(ID,0),7) AS INT)) from ",
     "SELECT max(ID) FROM ", kPlainLimit},
    {"xj", "Ap_CloseBill", "cCancelNo TEXT, cVouchID TEXT, dDate TEXT, cMaker TEXT, iAmount REAL",
     "'XJ' || substr(1000000000 + (i * 7919) % 9000000, 4)",
     "Select MAX(CAST(RIGHT(isnull(right(cCancelNo,len(cCancelNo)-2),0),7) AS INT)) from ",
     "SELECT max(length(cCancelNo)) FROM ", kXjLimit},
};

// Each table in a database of its own, so that all are written at once.
std::string Database(const Form& form, const Size& size) {
    return std::string("ZXDATA_") + (form.name[0] == 'p' ? "001_" : "002_") + (size.rows < 10000000 ? "2010" : "2011");
}

void Exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string message = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(message);
    }
}

// The id of row i (kForms' idValue): ten digits whose last seven wander over 0..8999999.
constexpr std::int64_t kStride = 7919;
constexpr std::int64_t kSpread = 9000000;

std::int64_t LargestLastSeven(std::int64_t rows) {
    std::int64_t best = 0;
    for (std::int64_t i = 1; i <= rows; ++i) best = std::max(best, (i * kStride) % kSpread);
    return best;
}

// What each variant must give: the largest last seven digits, or the floor's own figure.
std::int64_t Expected(const Form& form, const Size& size, bool floor) {
    const std::int64_t last7 = LargestLastSeven(size.rows);
    if (!floor) return last7;
    return form.name[0] == 'p' ? 1000000000 + last7 : 9;
}

void BuildTable(const std::string& dir, const Form& form, const Size& size) {
    sqlite3* db = nullptr;
    sqlite3_open((dir + "/" + Database(form, size) + ".db").c_str(), &db);
    Exec(db, std::string("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; CREATE TABLE ") + form.table + " (" +
                 form.columns + "); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(size.rows) + ") INSERT INTO " + form.table + " SELECT " + form.idValue +
                 ", i, '2011-05-17', 'demo', i * 0.25 FROM n; COMMIT;");
    sqlite3_close(db);
}

// One process per table: SQLite's threads would share its memory lock.
void BuildData(const std::string& dir) {
    std::vector<pid_t> builders;
    for (const Form& form : kForms)
        for (const Size& size : kSizes) {
            const pid_t pid = fork();
            if (pid < 0) throw std::runtime_error("fork failed");
            if (pid == 0) {
                int rc = 0;
                try {
                    BuildTable(dir, form, size);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "building %s: %s\n", form.table, e.what());
                    rc = 1;
                }
                _exit(rc);
            }
            builders.push_back(pid);
        }
    bool built = true;
    for (const pid_t pid : builders) {
        int status = 0;
        built &= waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!built) throw std::runtime_error("the tables could not be built");
}

// The tool's session, and a bare connection with the same functions on which
// the translated statements and the floors run.
struct Server {
    Server() {
        char pattern[] = "/tmp/quillan-bench-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        try {
            local::CreateLogin(dir, "SA", "bench", local::HashStrength::Fast);
            BuildData(dir);
        } catch (...) {
            std::filesystem::remove_all(dir);
            throw;
        }
        session = local::OpenLocalSession(dir, "SA", "bench", "master");
        if (sqlite3_open(":memory:", &bare) != SQLITE_OK) throw std::runtime_error("cannot open SQLite");
        local::RegisterTsqlFunctions(bare, &functionError);
        catalog = std::make_unique<local::Catalog>(bare, dir);
    }
    ~Server() {
        catalog.reset();
        sqlite3_close(bare);
        session.reset();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    std::unique_ptr<quillan::db::Session> session;
    sqlite3* bare = nullptr;
    local::FunctionError functionError;
    std::unique_ptr<local::Catalog> catalog;
};

// The server is built at the first call and destroyed at normal process exit, which also deletes
// its directory.
Server& TheServer() {
    static Server server;
    return server;
}

// A statement of one variant: sent through the tool's session, or run on the
// bare connection with its text parameters bound.
struct Statement {
    bool throughSession = false;
    std::string sql;
    std::vector<std::string> parameters;
};

// The three statements of one form over one size.
struct Case {
    Statement tool, translated, floor;
};

Case MakeCase(const Form& form, const Size& size) {
    Case c;
    const std::string database = Database(form, size);
    c.tool.throughSession = true;
    c.tool.sql = std::string(form.toolPrefix) + database + ".." + form.table;
    local::Catalog& catalog = *TheServer().catalog;
    catalog.beginStatement();
    local::Translation t = local::Translate(local::ParseStatement(c.tool.sql), catalog, "master");
    c.translated.sql = std::move(t.sql);
    c.translated.parameters = std::move(t.textParameters);
    c.floor.sql = std::string(form.floorSql) + "\"" + catalog.attach(database).alias + "\"." + form.table;
    return c;
}

// The command time-out the tool sets, so that the session watches the clock as it does for the tool.
constexpr int kToolTimeoutSeconds = 3600;

std::int64_t Run(const Statement& s) {
    if (s.throughSession) return TheServer().session->execute(s.sql, kToolTimeoutSeconds).rows.at(0).at(0).asInteger();
    sqlite3* db = TheServer().bare;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, s.sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (std::size_t i = 0; i < s.parameters.size(); ++i)
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), s.parameters[i].data(),
                          static_cast<int>(s.parameters[i].size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    const std::int64_t v = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
    return v;
}

std::string Name(const Form& form, const Size& size, const char* variant) {
    return std::string(form.name) + "/" + size.label + "/" + variant;
}

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The fastest repetition of each benchmark, in seconds, and whether any failed.
class MinimumReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            failed |= run.error_occurred;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" && !run.error_occurred)
                seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double fastest(const std::string& name) const {
        const auto it = seconds.find(name);
        return it == seconds.end() ? 0 : it->second;
    }
    std::map<std::string, double> seconds;
    bool failed = false;
};

void Register(const Form& form, const Size& size, const char* variant, Statement statement, std::int64_t expected) {
    benchmark::RegisterBenchmark(Name(form, size, variant).c_str(),
                                 [statement, expected](benchmark::State& state) {
                                     for (auto _ : state) {
                                         std::string wrong;
                                         try {
                                             const std::int64_t got = Run(statement);
                                             if (got != expected)
                                                 wrong = "gave " + std::to_string(got) + ", not " +
                                                         std::to_string(expected);
                                         } catch (const std::exception& e) {
                                             wrong = e.what();
                                         }
                                         if (!wrong.empty()) {
                                             state.SkipWithError((wrong + ": " + statement.sql).c_str());
                                             break;
                                         }
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(size.rows >= 10000000 ? 1 : 2)
        ->Repetitions(kRepetitions)
        ->ComputeStatistics("min", Minimum)
        ->DisplayAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    if (!quillan::bench::InitializeInterleaved(argc, argv)) return 1;

    TheServer();  // the tables exist before any timing
    for (const Form& form : kForms)
        for (const Size& size : kSizes) {
            const Case c = MakeCase(form, size);
            Register(form, size, "tool", c.tool, Expected(form, size, false));
            Register(form, size, "translated", c.translated, Expected(form, size, false));
            Register(form, size, "floor", c.floor, Expected(form, size, true));
        }

    MinimumReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool within = true, measured = false;
    for (const Form& form : kForms) {
        double worst = 0;
        std::string detail;
        for (const Size& size : kSizes) {
            const double tool = reporter.fastest(Name(form, size, "tool"));
            const double translated = reporter.fastest(Name(form, size, "translated"));
            const double floor = reporter.fastest(Name(form, size, "floor"));
            if (tool <= 0 || translated <= 0 || floor <= 0) continue;  // filtered out, or failed
            const double ratio = tool / floor;
            worst = std::max(worst, ratio);
            const double perRow = 1e9 / static_cast<double>(size.rows);
            char part[200];
            std::snprintf(part, sizeof part, "; %s rows: %.2f, ns/row tool %.1f, translated %.1f, floor %.1f",
                          size.label, ratio, tool * perRow, translated * perRow, floor * perRow);
            detail += part;
        }
        if (detail.empty()) continue;
        measured = true;
        within &= worst <= form.limit;
        std::printf("%s/floor = %.2f  (limit %.2f%s)%s\n", form.name, worst, form.limit, detail.c_str(),
                    worst <= form.limit ? "" : "  ABOVE THE LIMIT");
    }
    if (reporter.failed) {
        std::printf("a statement failed or gave a wrong result\n");
        return 1;
    }
    if (!measured) {
        std::printf("no form measured: no ratio checked\n");
        return 1;
    }
    return within ? 0 : 1;
}
