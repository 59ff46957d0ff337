#include <cstdint>
#include <exception>

#include "engine/hooks.h"
#include "engine/mod_function.h"
#include "engine/run_context.h"
#include "platform/db/connection_string.h"
#include "platform/text/unicode.h"

namespace quillan {
namespace {

// Up to `count` characters from character `start` (counted from 1).
std::string Mid(const std::string& value, size_t start, size_t count) {
    const size_t pos = text::StepUtf8(value, 0, static_cast<std::int64_t>(start) - 1);
    const size_t end = text::StepUtf8(value, pos, static_cast<std::int64_t>(count));
    return value.substr(pos, end - pos);
}

}  // namespace

// Each value goes through QuoteConnectionValue, so that a semicolon in a password, for example,
// does not begin a new setting.
std::string BuildConnectionString(const std::string& server, const std::string& user, const std::string& password) {
    return "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=" + db::QuoteConnectionValue(user) +
           ";PassWord = " + db::QuoteConnectionValue(password) +
           ";Initial Catalog=master;Data Source=" + db::QuoteConnectionValue(server);
}

bool ConnectServer(const std::string& server, const std::string& user, const std::string& password) {
    const std::string connectionString = BuildConnectionString(server, user, password);
    bool result = false;
    try {
        db::Connection& connection = UseServerConnection();
        // The cursor location and the timeout of 3600 seconds are set before Open, so they are in
        // place for the first statement.
        connection.CursorLocation = db::adUseClient;
        connection.CommandTimeout = 3600;
        if (connection.State() == db::adStateOpen) connection.Close();
        connection.Open(connectionString);
        result = true;
    } catch (const std::exception& e) {
        Hooks().ShowMessage(e.what(), MsgButtons::Ok, MsgIcon::None, Run().AppTitle);
    }
    return result;
}

// From [001]Name it skips the bracket and keeps 001; a shorter entry gives whatever characters are
// there, possibly none.
void SelectAccount(const std::string& entry) { Run().AccId = Mid(entry, 2, 3); }

bool HasThreeCharacterAccountId(const std::string& entry) { return Mid(entry, 5, 1) == "]"; }

// Can be called without a connection or twice in a row, as both cases are tested.
void DisconnectServer() {
    RunContext& run = Run();
    if (run.ServerConnection && run.ServerConnection->State() == db::adStateOpen) run.ServerConnection->Close();
    run.ServerConnection.reset();
}

}  // namespace quillan
