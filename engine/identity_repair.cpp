/*
 * Brings the stored numbers of a voucher type back in line with its tables, using one lookup and
 * one writing statement. The statement is built from table and column names, not from the figures
 * a check left in RunContext, so no check has to run first.
 */
#include <exception>
#include <memory>

#include "engine/hooks.h"
#include "engine/identity_sql.h"
#include "engine/mod_function.h"
#include "engine/mod_function1.h"
#include "engine/run_context.h"
#include "engine/server_query.h"
#include "engine/vouch_type_catalogue.h"

namespace quillan {

bool FixIdentity(const std::string& vouchType, const std::string& mainTable, const std::string& detailTable,
                 const std::string& mainIdColumn, const std::string& detailIdColumn) {
    RunContext& run = Run();
    std::unique_ptr<db::Recordset> lookup;
    try {
        lookup = OpenResultSet(identity_sql::Lookup(run.AccId, vouchType));
        const bool hasRow = lookup->RecordCount() >= 1;

        const identity_sql::RepairForm form = identity_sql::ChooseRepairForm(vouchType, detailTable);
        const identity_sql::RepairArgs args{run.AccId,   run.DataDbName, vouchType,     mainTable,
                                            detailTable, mainIdColumn,   detailIdColumn};
        // The lookup serves just to choose between changing the existing row and adding a missing
        // one; its result set stays open until the function returns.
        UseServerConnection().Execute(hasRow ? identity_sql::Update(form, args) : identity_sql::Insert(form, args),
                                      db::adCmdUnspecified);
    } catch (const std::exception& e) {
        ShowEngineError(e);
        return false;
    }
    return true;
}

void RepairVouchType(std::string key) {
    RunContext& run = Run();
    // An unknown key repairs nothing and adds no result line, yet the separator below is still
    // written.
    if (const VouchTypeInfo* entry = FindVouchType(key)) {
        Hooks().SetProgressText(entry->repairProgress);
        Hooks().DoEvents();
        const bool ok = FixIdentity(entry->vouchType, entry->mainTable, entry->detailTable, entry->mainIdColumn,
                                    entry->detailIdColumn);
        // After a failure the error box has already been shown by FixIdentity; this line records
        // the outcome in the report as well.
        run.ResultText += ok ? entry->repairOkLine : entry->repairFailLine;
        run.ResultText += CrLf;
    }
    run.ResultText += ReportSeparator;
    run.ResultText += CrLf;
}

}  // namespace quillan
