#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;

namespace quillan::db::local {

// The error a registered function raised while a statement ran; SQLite only
// carries the text, so the number travels here.
struct FunctionError {
    int number = 0;
    std::string message;
};

// Name of the collation that compares texts as a case-insensitive SQL Server
// collation does: letter case and trailing blanks do not count.
inline constexpr const char* kCaseInsensitiveCollation = "TSQL_CI";

// Registers the functions that give the T-SQL subset SQL Server's semantics:
// tsql_right(x, n), tsql_len(x), tsql_int(x) (CAST AS INT), tsql_text(x)
// (conversion to varchar), tsql_int_right(x, n) (CAST(RIGHT(x, n) AS INT)), tsql_add(a, b), tsql_sub(a, b),
// tsql_neg(a), and the collation above. `error` receives the number of a raised error.
// The largest-id forms run as one call per row: tsql_int_right(x, n, k, f) is
// CAST(RIGHT(ISNULL(RIGHT(x, LEN(x) - k), f), n) AS INT) for literals n, k >= 0
// and f, and the aggregate tsql_max_int_right(...) is MAX of tsql_int_right(...)
// with the same arguments, n being a literal.
void RegisterTsqlFunctions(sqlite3* db, FunctionError* error);

// CAST(text AS INT) as SQL Server does it: blanks around an optional sign and
// decimal digits; the empty or all-blank text is 0.
enum class IntParse { Ok, Invalid, Overflow };
IntParse ParseTsqlInt(std::string_view text, std::int32_t& out);

std::string ConversionFailedMessage(std::string_view text);
std::string ConversionOverflowMessage(std::string_view text);

}  // namespace quillan::db::local
