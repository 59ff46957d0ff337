/*
 * Compares the id pair stored for a type with the largest ids in its tables and writes a report
 * paragraph when they differ. CheckVouchType resets the four shared numbers in the run context,
 * finds the catalogue entry and calls CompareIdentity, which fills those numbers from two or three
 * queries. The report is then written from the same fields, so nothing may change them in between.
 * Errors end in a message box and count as no difference.
 */
#include <exception>
#include <memory>

#include "engine/hooks.h"
#include "engine/identity_sql.h"
#include "engine/mod_function.h"
#include "engine/run_context.h"
#include "engine/value_conversion.h"
#include "engine/vouch_type_catalogue.h"

namespace quillan {
namespace {

std::unique_ptr<db::Recordset> OpenQuery(const std::string& sql) {
    auto rs = std::make_unique<db::Recordset>();
    rs->Open(sql, UseServerConnection(), db::adOpenStatic, db::adLockOptimistic, db::adCmdUnspecified);
    return rs;
}

// The largest id of a maximum query: no row or NULL counts as 0.
std::int32_t ReadMaximum(db::Recordset& rs) {
    // MAX over an empty table still returns one row, holding NULL, so both tests are needed.
    if (rs.RecordCount() < 1) return 0;
    rs.MoveFirst();
    if (rs.IsNull(0)) return 0;
    return ToInt32(rs.Field(0));
}

void ShowError(const std::exception& e) {
    Hooks().ShowMessage(e.what(), MsgButtons::Ok, MsgIcon::Critical, Run().AppTitle);
}

}  // namespace

// Returns true only when all reads succeeded and the numbers differ. The values read stay in the
// run context for the caller.
bool CompareIdentity(const std::string& vouchType, const std::string& mainTable, const std::string& detailTable,
                     const std::string& mainIdColumn, const std::string& detailIdColumn) {
    RunContext& run = Run();
    bool differs = false;
    std::unique_ptr<db::Recordset> identity, mainMax, detailMax;
    try {
        identity = OpenQuery(identity_sql::IdentityRead(run.AccId, vouchType));
        // A missing identity row counts as (0,0), so together with empty tables it is no
        // difference.
        if (identity->RecordCount() < 1) {
            run.IdentFatherId = 0;
            run.IdentChildId = 0;
        } else {
            run.IdentFatherId = ToInt32(identity->Field(0));
            run.IdentChildId = ToInt32(identity->Field(1));
        }

        const std::string mainSql = identity_sql::IsXjType(vouchType)
                                        ? identity_sql::MainMaximumXj(run.DataDbName, mainTable, mainIdColumn)
                                        : identity_sql::MainMaximum(run.DataDbName, mainTable, mainIdColumn);
        mainMax = OpenQuery(mainSql);
        run.RealMaxFatherId = ReadMaximum(*mainMax);

        if (!detailTable.empty()) {
            detailMax = OpenQuery(identity_sql::DetailMaximum(run.DataDbName, detailTable, detailIdColumn));
            run.RealMaxChildId = ReadMaximum(*detailMax);
            differs = run.IdentFatherId != run.RealMaxFatherId || run.IdentChildId != run.RealMaxChildId;
        } else {
            // Without a detail table the stored child number is not compared: a stored (5,3)
            // matches a main maximum of 5. RealMaxChildId keeps the value it had before the call.
            differs = run.IdentFatherId != run.RealMaxFatherId;
        }
    } catch (const std::exception& e) {
        ShowError(e);
        return false;  // the result sets go with their owners
    }
    try {
        // An error while closing is shown but does not change the comparison's result.
        identity->Close();
        mainMax->Close();
        if (detailMax && detailMax->State() == db::adStateOpen) detailMax->Close();
    } catch (const std::exception& e) {
        ShowError(e);
    }
    return differs;
}

void CheckVouchType(std::string key) {
    RunContext& run = Run();
    // CompareIdentity does not set each field on each path, so without this reset the report could
    // show a number from the previous key.
    run.IdentFatherId = 0;
    run.RealMaxFatherId = 0;
    run.IdentChildId = 0;
    run.RealMaxChildId = 0;

    const VouchTypeInfo* entry = FindVouchType(key);
    if (!entry) return;

    Hooks().SetProgressText(entry->checkProgress);
    Hooks().DoEvents();

    // False means either equal numbers or a failed query; neither adds anything to the report.
    if (!CompareIdentity(entry->vouchType, entry->mainTable, entry->detailTable, entry->mainIdColumn,
                         entry->detailIdColumn))
        return;

    std::string& out = run.ResultText;
    out += entry->checkCaption;
    out += CrLf;
    // With stored numbers 12 and 30 and real maxima 15 and 30, this line shows (12,30) and the
    // next one (15,30).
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
