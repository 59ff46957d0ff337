/*
 * Collects what an ODBC driver recorded about the last call on a handle and turns a failure into a
 * DbError fit to show to a user. ThrowDiagnostics reads all records, strips the component
 * prefixes, drops blank and repeated lines and joins the rest, falling back on the operation name
 * and return code when no text is left. The records belong to the handle and are replaced by the
 * next call on it, so they must be read before anything else uses that handle.
 */
#include "platform/db/odbc/odbc_diagnostics.h"

#include <algorithm>

#include "platform/db/db_error.h"
#include "platform/db/odbc/wide_string.h"

namespace quillan::db::odbc {

std::vector<DiagnosticRecord> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<DiagnosticRecord> records;
    if (handle == SQL_NULL_HANDLE) return records;
    for (SQLSMALLINT i = 1;; ++i) {
        // Five characters of SQLSTATE and the terminator.
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::u16string text(512, u'\0');
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, WidePtr(text),
                                      static_cast<SQLSMALLINT>(text.size()), &length);
        // The text did not fit, so the same record is read again into a buffer with room for the
        // terminator: a reported length of 700 gives 701 units. Reading a record does not use it
        // up.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
            text.assign(static_cast<size_t>(length) + 1, u'\0');
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, WidePtr(text),
                                static_cast<SQLSMALLINT>(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;  // SQL_NO_DATA after the last record
        // The reported length is clamped to between zero and the buffer size before it is used, so
        // a driver's odd answer cannot stretch the text.
        text.resize(std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), text.size()));
        TrimAtNul(text);
        DiagnosticRecord rec;
        rec.sqlState = Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(state), 5));
        rec.nativeError = static_cast<int>(native);
        rec.message = Utf16ToUtf8(text);
        records.push_back(std::move(rec));
    }
    return records;
}

std::string StripComponentPrefixes(std::string_view message) {
    size_t pos = 0;
    // Walks over bracket groups that stand at the very front: "[a][b] Login failed" gives "Login
    // failed". Brackets later in the message stay, and so does a '[' that is never closed.
    while (pos < message.size() && message[pos] == '[') {
        const size_t close = message.find(']', pos);
        if (close == std::string_view::npos) break;
        pos = close + 1;
    }
    const size_t first = message.find_first_not_of(' ', pos);
    std::string_view rest = first == std::string_view::npos ? std::string_view() : message.substr(first);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
    return std::string(rest);
}

void ThrowDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc, const char* operation) {
    const auto records = ReadDiagnostics(handleType, handle);
    std::vector<std::string> lines;
    for (const auto& rec : records) {
        std::string line = StripComponentPrefixes(rec.message);
        if (line.empty()) continue;
        // A linear search keeps the driver's order, and the lists are short. Repeats are compared
        // after stripping, so two records that differ only in their prefixes give one line.
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(std::move(line));
    }
    std::string description;
    for (const auto& line : lines) {
        if (!description.empty()) description += '\n';
        description += line;
    }
    if (description.empty()) {
        description = std::string(operation) + " failed (ODBC return code " + std::to_string(rc) + ")";
        if (!records.empty() && !records.front().sqlState.empty())
            description += ", SQLSTATE " + records.front().sqlState;
        description += '.';
    }
    // The native error comes from the first record even if its text was blank and left out above;
    // without records it is 0.
    throw DbError(description, records.empty() ? 0 : records.front().nativeError);
}

}  // namespace quillan::db::odbc
