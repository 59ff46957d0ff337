/*
 * Opens and closes the shared server connection and stores the chosen account. ConnectServer
 * builds the connection string, closes a connection that is still open and opens the new one; a
 * failure is shown in a box and returned as false. Later queries use the same connection object
 * through the run context.
 */
#include <algorithm>
#include <exception>

#include "engine/hooks.h"
#include "engine/mod_function.h"
#include "engine/run_context.h"
#include "platform/db/connection_string.h"

namespace quillan {
namespace {

// Byte length of the UTF-8 sequence that starts with `lead`.
size_t SequenceLength(unsigned char lead) {
    // The high bits of the first byte give the length: 110 means two bytes, 1110 three and 11110
    // four.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;  // a stray byte counts as one character
}

// Up to `count` characters from character `start` (counted from 1).
std::string Mid(const std::string& text, size_t start, size_t count) {
    size_t pos = 0;
    for (size_t skipped = 1; skipped < start && pos < text.size(); ++skipped) pos += SequenceLength(text[pos]);
    // A sequence cut off at the end of the text can push the position past it, and substr would
    // throw for such a start.
    pos = std::min(pos, text.size());
    size_t end = pos;
    for (size_t taken = 0; taken < count && end < text.size(); ++taken) end += SequenceLength(text[end]);
    return text.substr(pos, std::min(end, text.size()) - pos);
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

// Can be called without a connection or twice in a row, as both cases are tested.
void DisconnectServer() {
    RunContext& run = Run();
    if (run.ServerConnection && run.ServerConnection->State() == db::adStateOpen) run.ServerConnection->Close();
    run.ServerConnection.reset();
}

}  // namespace quillan
