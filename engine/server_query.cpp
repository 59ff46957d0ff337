#include "engine/server_query.h"

#include "engine/hooks.h"
#include "engine/run_context.h"

namespace quillan {

std::unique_ptr<db::Recordset> OpenResultSet(const std::string& sql) {
    auto rs = std::make_unique<db::Recordset>();
    rs->Open(sql, UseServerConnection(), db::adOpenStatic, db::adLockOptimistic, db::adCmdUnspecified);
    return rs;
}

void ShowEngineError(const std::exception& e) {
    Hooks().ShowMessage(e.what(), MsgButtons::Ok, MsgIcon::Critical, Run().AppTitle);
}

}  // namespace quillan
