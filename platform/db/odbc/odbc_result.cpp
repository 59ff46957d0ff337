/*
 * Reads an executed statement's results into a ResultTable. FetchAllResults describes the columns
 * once, then fetches row by row, asking for each field as UTF-16 text in chunks and letting
 * ValueFromText turn that text into a number where the column's SQL type calls for one. The
 * remaining results are then walked through without being stored, since errors of later statements
 * in a batch surface only there. The statement handle stays the caller's and must be open
 * throughout.
 */
#include "platform/db/odbc/odbc_result.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/db/db_error.h"
#include "platform/db/odbc/odbc_diagnostics.h"
#include "platform/db/odbc/wide_string.h"

namespace quillan::db::odbc {
namespace {

// What SQLDescribeCol reported for one column, kept so that every row's fields can be converted
// without asking again.
struct ColumnInfo {
    SQLSMALLINT sqlType = SQL_UNKNOWN_TYPE;
    SQLSMALLINT scale = 0;
};

enum class NumberKind { None, Integer, Real };

NumberKind numberKindOf(SQLSMALLINT sqlType, SQLSMALLINT scale) {
    switch (sqlType) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
        case SQL_BIT:
            return NumberKind::Integer;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            // A decimal without fraction digits is a whole number, so DECIMAL(10,0) is read as
            // Integer and DECIMAL(10,2) as Real.
            return scale == 0 ? NumberKind::Integer : NumberKind::Real;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return NumberKind::Real;
        default:
            return NumberKind::None;
    }
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign. A lone "+" is left as it is and then
    // fails to parse.
    if (s.size() > 1 && s.front() == '+') s.remove_prefix(1);
    return s;
}

std::optional<std::int64_t> readInteger(std::string_view s) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up: "12a" stops at the 'a' and gives no value, as does a number
    // outside 64 bits.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// from_chars does not depend on the C locale, which a window toolkit may change.
std::optional<double> readReal(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::string columnName(SQLHSTMT stmt, SQLUSMALLINT column, ColumnInfo& info) {
    std::u16string name(128, u'\0');
    for (;;) {
        SQLSMALLINT length = 0;
        SQLULEN size = 0;
        SQLSMALLINT nullable = 0;
        const SQLRETURN rc = SQLDescribeColW(stmt, column, WidePtr(name), static_cast<SQLSMALLINT>(name.size()),
                                             &length, &info.sqlType, &size, &info.scale, &nullable);
        Check(rc, SQL_HANDLE_STMT, stmt, "SQLDescribeCol");
        // The length excludes the terminator, so it must be smaller than the buffer for the name
        // to be complete. A name of 200 units does not fit in 128; the buffer grows to 201 and the
        // column is described again.
        if (length < static_cast<SQLSMALLINT>(name.size())) {
            name.resize(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)));
            TrimAtNul(name);
            return Utf16ToUtf8(name);
        }
        name.assign(static_cast<size_t>(length) + 1, u'\0');
    }
}

// One field, read in chunks as long as the driver has more of it.
Value readField(SQLHSTMT stmt, SQLUSMALLINT column, const ColumnInfo& info) {
    std::u16string chunk(kGetDataChunkUnits, u'\0');
    // SQLGetData counts in bytes, not units: 1024 units are 2048 bytes.
    const SQLLEN chunkBytes = static_cast<SQLLEN>(chunk.size() * sizeof(char16_t));
    std::u16string text;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, WidePtr(chunk), chunkBytes, &indicator);
        if (rc == SQL_NO_DATA) break;  // the previous call returned the last part
        Check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
        // A NULL field has no text at all and must be told apart from an empty string, which
        // reaches ValueFromText with length 0.
        if (indicator == SQL_NULL_DATA) return Value::Null();
        const bool truncated =
            rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= chunkBytes - 1);
        if (truncated) {
            text.append(chunk.data(), chunk.size() - 1);  // all but the terminator
            continue;
        }
        // Never trust a length beyond what the buffer holds.
        const size_t units = indicator < 0 ? std::char_traits<char16_t>::length(chunk.data())
                                           : static_cast<size_t>(indicator) / sizeof(char16_t);
        text.append(chunk.data(), std::min(units, chunk.size() - 1));
        break;
    }
    // Converted to UTF-8 only once all chunks are joined, since a surrogate pair may be split
    // between two of them.
    return ValueFromText(info.sqlType, info.scale, Utf16ToUtf8(text));
}

}  // namespace

Value ValueFromText(SQLSMALLINT sqlType, SQLSMALLINT scale, std::string text) {
    switch (numberKindOf(sqlType, scale)) {
        case NumberKind::Integer:
            if (auto v = readInteger(trimmed(text))) return Value::Integer(*v);
            // 12345678901234567890 is beyond a signed 64-bit integer, so it becomes a Real and may
            // lose its last digits.
            if (auto v = readReal(trimmed(text))) return Value::Real(*v);  // e.g. a decimal past 64 bits
            break;
        case NumberKind::Real:
            if (auto v = readReal(trimmed(text))) return Value::Real(*v);
            break;
        case NumberKind::None:
            break;
    }
    // The text is passed on untrimmed; blanks were ignored only for the attempts to read a number.
    return Value::Text(std::move(text));
}

ResultTable FetchAllResults(SQLHSTMT stmt) {
    ResultTable table;
    SQLSMALLINT columnCount = 0;
    Check(SQLNumResultCols(stmt, &columnCount), SQL_HANDLE_STMT, stmt, "SQLNumResultCols");
    // An UPDATE or INSERT has no columns, so the table stays without a result set and control goes
    // straight to the results that follow.
    if (columnCount > 0) {
        table.hasResultSet = true;
        std::vector<ColumnInfo> infos(static_cast<size_t>(columnCount));
        for (SQLSMALLINT c = 0; c < columnCount; ++c)
            table.columns.push_back(columnName(stmt, static_cast<SQLUSMALLINT>(c + 1), infos[c]));
        for (;;) {
            const SQLRETURN rc = SQLFetch(stmt);
            // SQL_NO_DATA is the normal end of the rows and must be tested before Check, which
            // would throw on it.
            if (rc == SQL_NO_DATA) break;
            Check(rc, SQL_HANDLE_STMT, stmt, "SQLFetch");
            std::vector<Value> row;
            // Fields are read from left to right, as many drivers let SQLGetData move only forward
            // within a row. ODBC numbers columns from 1, the vectors from 0.
            row.reserve(infos.size());
            for (SQLSMALLINT c = 0; c < columnCount; ++c)
                row.push_back(readField(stmt, static_cast<SQLUSMALLINT>(c + 1), infos[c]));
            table.rows.push_back(std::move(row));
        }
    }
    // Each step drops what is left of the current result and runs on to the next. A failure in the
    // second statement of a batch is thrown here, even though the first one's rows were read in
    // full.
    for (;;) {
        const SQLRETURN rc = SQLMoreResults(stmt);
        if (rc == SQL_NO_DATA) break;
        Check(rc, SQL_HANDLE_STMT, stmt, "SQLMoreResults");
    }
    return table;
}

}  // namespace quillan::db::odbc
