/*
 * Compares the two numbers stored for a voucher type with the largest ids actually present in its
 * main and detail tables. CheckVouchType looks up the catalogue entry and hands its tables and
 * columns to CompareIdentity, which leaves the four figures in the shared RunContext. The report
 * text is then built from those figures, so they must not change in between. An entry that agrees
 * adds nothing to the report.
 */
#include <exception>
#include <memory>

#include "engine/hooks.h"
#include "engine/identity_sql.h"
#include "engine/mod_function.h"
#include "engine/run_context.h"
#include "engine/server_query.h"
#include "engine/value_conversion.h"
#include "engine/vouch_type_catalogue.h"

namespace quillan {
namespace {

// The largest id of a maximum query: no row or NULL counts as 0.
std::int32_t ReadMaximum(db::Recordset& rs) {
    // MAX over an empty table yields one row holding NULL, so an empty table ends up as 0 and
    // agrees with a stored 0.
    if (rs.RecordCount() < 1) return 0;
    rs.MoveFirst();
    if (rs.IsNull(0)) return 0;
    return ToInt32(rs.Field(0));
}

}  // namespace

// False means either "equal" or "could not be compared"; a caller that must tell them apart passes
// `failed`, which may be null.
bool CompareIdentity(const std::string& vouchType, const std::string& mainTable, const std::string& detailTable,
                     const std::string& mainIdColumn, const std::string& detailIdColumn, bool* failed) {
    RunContext& run = Run();
    bool differs = false;
    if (failed) *failed = false;
    std::unique_ptr<db::Recordset> identity, mainMax, detailMax;
    try {
        identity = OpenResultSet(identity_sql::IdentityRead(run.AccId, vouchType));
        if (identity->RecordCount() < 1) {
            // A missing identity row is treated as (0,0), so it shows up as a difference as soon
            // as a table holds a nonzero maximum.
            run.IdentFatherId = 0;
            run.IdentChildId = 0;
        } else {
            run.IdentFatherId = ToInt32(identity->Field(0));
            run.IdentChildId = ToInt32(identity->Field(1));
        }

        const std::string mainSql = identity_sql::IsXjType(vouchType)
                                        ? identity_sql::MainMaximumXj(run.DataDbName, mainTable, mainIdColumn)
                                        : identity_sql::MainMaximum(run.DataDbName, mainTable, mainIdColumn);
        mainMax = OpenResultSet(mainSql);
        run.RealMaxFatherId = ReadMaximum(*mainMax);

        if (!detailTable.empty()) {
            detailMax = OpenResultSet(identity_sql::DetailMaximum(run.DataDbName, detailTable, detailIdColumn));
            run.RealMaxChildId = ReadMaximum(*detailMax);
            differs = run.IdentFatherId != run.RealMaxFatherId || run.IdentChildId != run.RealMaxChildId;
        } else {
            // The stored child number is not compared here, and RealMaxChildId keeps the value it
            // had before the call.
            differs = run.IdentFatherId != run.RealMaxFatherId;
        }
    } catch (const std::exception& e) {
        ShowEngineError(e);
        if (failed) *failed = true;
        return false;  // the result sets go with their owners
    }
    // The verdict is already settled, so an error while closing is shown but does not change the
    // result.
    try {
        identity->Close();
        mainMax->Close();
        if (detailMax && detailMax->State() == db::adStateOpen) detailMax->Close();
    } catch (const std::exception& e) {
        ShowEngineError(e);
    }
    return differs;
}

void CheckVouchType(std::string key) {
    RunContext& run = Run();
    // Cleared first because CompareIdentity leaves RealMaxChildId alone for an entry without a
    // detail table; the previous entry's value would otherwise appear in this report.
    run.IdentFatherId = 0;
    run.RealMaxFatherId = 0;
    run.IdentChildId = 0;
    run.RealMaxChildId = 0;

    const VouchTypeInfo* entry = FindVouchType(key);
    if (!entry) return;

    Hooks().SetProgressText(entry->checkProgress);
    Hooks().DoEvents();

    std::string& out = run.ResultText;
    bool failed = false;
    if (!CompareIdentity(entry->vouchType, entry->mainTable, entry->detailTable, entry->mainIdColumn,
                         entry->detailIdColumn, &failed)) {
        // An entry that could not be compared must not pass for one that agrees.
        if (failed) {
            out += entry->checkCaption + "检测失败！";
            out += CrLf;
            out += ReportSeparator;
            out += CrLf;
        }
        return;
    }

    // Stored (120,340) against real maxima (125,340) prints both pairs in full, although just the
    // first number differs.
    out += entry->checkCaption;
    out += CrLf;
    out += "    ZA_Identity表中对应的最大号为：(" + std::to_string(run.IdentFatherId) + "," +
           std::to_string(run.IdentChildId) + ")；";
    out += CrLf;
    out += "    分别不等于对应表中的相应值：(" + std::to_string(run.RealMaxFatherId) + "," +
           std::to_string(run.RealMaxChildId) + ")";
    out += CrLf;
    out += ReportSeparator;
    out += CrLf;
}

}  // namespace quillan
