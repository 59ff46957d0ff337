#include "platform/db/local/tsql_functions.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/db/local/sql_errors.h"
#include "platform/text/unicode.h"

namespace quillan::db::local {
namespace {

constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

void Raise(sqlite3_context* ctx, int number, std::string message) {
    auto* error = static_cast<FunctionError*>(sqlite3_user_data(ctx));
    error->number = number;
    error->message = std::move(message);
    sqlite3_result_error(ctx, error->message.c_str(), -1);
}

// The varchar text of a value without allocating: numbers are formatted
// into `buf`, texts point into SQLite's own copy.
std::string_view TextOf(sqlite3_value* v, char (&buf)[40]) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: {
            const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_int64(v));
            return {buf, static_cast<std::size_t>(r.ptr - buf)};
        }
        case SQLITE_FLOAT: {
            const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_double(v));
            return {buf, static_cast<std::size_t>(r.ptr - buf)};
        }
        default: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            return {p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))};
        }
    }
}

bool IsText(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_TEXT || t == SQLITE_BLOB;
}

// An integer operand, converting a text as SQL Server's implicit conversion
// to int does. False when an error has been raised.
bool IntOperand(sqlite3_context* ctx, sqlite3_value* v, std::int64_t& out) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            out = sqlite3_value_int64(v);
            return true;
        case SQLITE_FLOAT: {
            const double d = std::trunc(sqlite3_value_double(v));
            if (!(d >= -9.2e18 && d <= 9.2e18)) {
                Raise(ctx, kErrArithOverflow, "Arithmetic overflow error converting expression to data type int.");
                return false;
            }
            out = static_cast<std::int64_t>(d);
            return true;
        }
        default: {
            char buf[40];
            const std::string_view text = TextOf(v, buf);
            std::int32_t i = 0;
            switch (ParseTsqlInt(text, i)) {
                case IntParse::Ok:
                    out = i;
                    return true;
                case IntParse::Invalid:
                    Raise(ctx, kErrConvertFailed, ConversionFailedMessage(text));
                    return false;
                case IntParse::Overflow:
                    Raise(ctx, kErrConvertOverflow, ConversionOverflowMessage(text));
                    return false;
            }
            return false;
        }
    }
}

void ResultCheckedInt(sqlite3_context* ctx, std::int64_t a, std::int64_t b, std::int64_t r, bool overflowed) {
    const bool bothInt = a >= kIntMin && a <= kIntMax && b >= kIntMin && b <= kIntMax;
    if (overflowed || (bothInt && (r < kIntMin || r > kIntMax))) {
        Raise(ctx, kErrArithOverflow,
              std::string("Arithmetic overflow error converting expression to data type ") +
                  (bothInt ? "int." : "bigint."));
        return;
    }
    sqlite3_result_int64(ctx, r);
}

void Arithmetic(sqlite3_context* ctx, sqlite3_value* a, sqlite3_value* b, bool subtract) {
    if (sqlite3_value_type(a) == SQLITE_NULL || sqlite3_value_type(b) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (IsText(a) && IsText(b)) {
        if (subtract) {
            Raise(ctx, 402, "The data types varchar and varchar are incompatible in the subtract operator.");
            return;
        }
        const int na = sqlite3_value_bytes(a), nb = sqlite3_value_bytes(b);
        const auto* pa = sqlite3_value_text(a);
        const auto* pb = sqlite3_value_text(b);
        char* out = static_cast<char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(na) + nb + 1));
        if (!out) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        std::copy(pa, pa + na, out);
        std::copy(pb, pb + nb, out + na);
        out[na + nb] = '\0';
        sqlite3_result_text64(ctx, out, static_cast<sqlite3_uint64>(na) + nb, sqlite3_free, SQLITE_UTF8);
        return;
    }
    if (sqlite3_value_type(a) == SQLITE_FLOAT || sqlite3_value_type(b) == SQLITE_FLOAT) {
        if (IsText(a) || IsText(b)) {
            Raise(ctx, 8114, "Error converting data type varchar to float.");
            return;
        }
        const double x = sqlite3_value_double(a), y = sqlite3_value_double(b);
        sqlite3_result_double(ctx, subtract ? x - y : x + y);
        return;
    }
    std::int64_t x = 0, y = 0;
    if (!IntOperand(ctx, a, x) || !IntOperand(ctx, b, y)) return;
    std::int64_t r = 0;
    const bool overflowed = subtract ? __builtin_sub_overflow(x, y, &r) : __builtin_add_overflow(x, y, &r);
    ResultCheckedInt(ctx, x, y, r, overflowed);
}

void AddFn(sqlite3_context* ctx, int, sqlite3_value** argv) { Arithmetic(ctx, argv[0], argv[1], false); }
void SubFn(sqlite3_context* ctx, int, sqlite3_value** argv) { Arithmetic(ctx, argv[0], argv[1], true); }

void NegFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* a = argv[0];
    switch (sqlite3_value_type(a)) {
        case SQLITE_NULL:
            sqlite3_result_null(ctx);
            return;
        case SQLITE_FLOAT:
            sqlite3_result_double(ctx, -sqlite3_value_double(a));
            return;
        case SQLITE_INTEGER: {
            std::int64_t r = 0;
            const std::int64_t x = sqlite3_value_int64(a);
            ResultCheckedInt(ctx, x, 0, r, __builtin_sub_overflow(std::int64_t{0}, x, &r));
            return;
        }
        default:
            Raise(ctx, 8117, "Operand data type varchar is invalid for minus operator.");
    }
}

// CAST(x AS INT).
void IntFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            sqlite3_result_null(ctx);
            return;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            char buf[40];
            const std::string_view text = TextOf(v, buf);
            std::int32_t i = 0;
            switch (ParseTsqlInt(text, i)) {
                case IntParse::Ok:
                    sqlite3_result_int(ctx, i);
                    return;
                case IntParse::Invalid:
                    Raise(ctx, kErrConvertFailed, ConversionFailedMessage(text));
                    return;
                case IntParse::Overflow:
                    Raise(ctx, kErrConvertOverflow, ConversionOverflowMessage(text));
                    return;
            }
            return;
        }
        default: {
            const double d = sqlite3_value_type(v) == SQLITE_FLOAT ? std::trunc(sqlite3_value_double(v))
                                                                   : static_cast<double>(sqlite3_value_int64(v));
            if (d < static_cast<double>(kIntMin) || d > static_cast<double>(kIntMax) || std::isnan(d)) {
                Raise(ctx, kErrArithOverflow, "Arithmetic overflow error converting expression to data type int.");
                return;
            }
            sqlite3_result_int(ctx, static_cast<int>(d));
        }
    }
}

// Conversion to varchar.
void TextFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (IsText(v)) {
        sqlite3_result_value(ctx, v);
        return;
    }
    char buf[40];
    const std::string_view text = TextOf(v, buf);
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The last n characters (not bytes) of a UTF-8 text.
std::string_view LastChars(std::string_view text, std::int64_t n) {
    return text.substr(quillan::text::StepUtf8(text, text.size(), -n));
}

// The text that RIGHT(argv[0], argv[1]) gives; false when the result is already
// set (NULL for a NULL argument, or an error).
bool RightOf(sqlite3_context* ctx, sqlite3_value** argv, char (&buf)[40], std::string_view& suffix) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return false;
    }
    std::int64_t n = 0;
    if (!IntOperand(ctx, argv[1], n)) return false;
    if (n < 0) {
        Raise(ctx, kErrNegativeLength, "Invalid length parameter passed to the right function.");
        return false;
    }
    suffix = LastChars(TextOf(argv[0], buf), n);
    return true;
}

// RIGHT(x, n): the last n characters of x's varchar text.
void RightFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    char buf[40];
    std::string_view suffix;
    if (!RightOf(ctx, argv, buf, suffix)) return;
    sqlite3_result_text(ctx, suffix.data(), static_cast<int>(suffix.size()), SQLITE_TRANSIENT);
}

// CAST(RIGHT(x, n) AS INT) in one step, without the intermediate text: the
// tool's largest-id statements evaluate it for every row.
void IntOfRightFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    char buf[40];
    std::string_view suffix;
    if (!RightOf(ctx, argv, buf, suffix)) return;
    std::int32_t i = 0;
    switch (ParseTsqlInt(suffix, i)) {
        case IntParse::Ok:
            sqlite3_result_int(ctx, i);
            return;
        case IntParse::Invalid:
            Raise(ctx, kErrConvertFailed, ConversionFailedMessage(suffix));
            return;
        case IntParse::Overflow:
            Raise(ctx, kErrConvertOverflow, ConversionOverflowMessage(suffix));
            return;
    }
}

// LEN(x): characters of x's varchar text without trailing blanks.
void LenFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    char buf[40];
    std::string_view text = TextOf(v, buf);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::int64_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    sqlite3_result_int64(ctx, count);
}

unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

int CompareCaseInsensitive(void*, int na, const void* a, int nb, const void* b) {
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    while (na > 0 && pa[na - 1] == ' ') --na;
    while (nb > 0 && pb[nb - 1] == ' ') --nb;
    const int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        const unsigned char x = Fold(pa[i]), y = Fold(pb[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

}  // namespace

IntParse ParseTsqlInt(std::string_view text, std::int32_t& out) {
    std::size_t i = 0, end = text.size();
    while (i < end && text[i] == ' ') ++i;
    while (end > i && text[end - 1] == ' ') --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    bool overflow = false;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return IntParse::Invalid;
        if (!overflow) {
            value = value * 10 + (c - '0');
            if (value > kIntMax + 1) overflow = true;
        }
    }
    if (negative) value = -value;
    if (overflow || value > kIntMax || value < kIntMin) return IntParse::Overflow;
    out = static_cast<std::int32_t>(value);
    return IntParse::Ok;
}

std::string ConversionFailedMessage(std::string_view text) {
    return "Conversion failed when converting the varchar value '" + std::string(text) + "' to data type int.";
}

std::string ConversionOverflowMessage(std::string_view text) {
    return "The conversion of the varchar value '" + std::string(text) + "' overflowed an int column.";
}

void RegisterTsqlFunctions(sqlite3* db, FunctionError* error) {
    struct Fn {
        const char* name;
        int args;
        void (*impl)(sqlite3_context*, int, sqlite3_value**);
    };
    static constexpr Fn kFunctions[] = {
        {"tsql_right", 2, RightFn},          {"tsql_len", 1, LenFn}, {"tsql_int", 1, IntFn}, {"tsql_text", 1, TextFn},
        {"tsql_int_right", 2, IntOfRightFn}, {"tsql_add", 2, AddFn}, {"tsql_sub", 2, SubFn}, {"tsql_neg", 1, NegFn},
    };
    for (const Fn& f : kFunctions) {
        const int rc =
            sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, error,
                                       f.impl, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) throw DbError(std::string("Cannot register the function ") + f.name + ".");
    }
    if (sqlite3_create_collation_v2(db, kCaseInsensitiveCollation, SQLITE_UTF8, nullptr, CompareCaseInsensitive,
                                    nullptr) != SQLITE_OK)
        throw DbError("Cannot register the text collation.");
}

}  // namespace quillan::db::local
