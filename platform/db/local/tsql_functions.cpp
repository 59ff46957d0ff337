#include "platform/db/local/tsql_functions.h"

#include <sqlite3.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/db/local/sql_errors.h"
#include "platform/text/unicode.h"

namespace quillan::db::local {
namespace {

// Held as 64-bit so that range checks, and kIntMax + 1 in ParseTsqlInt, are computed without
// overflowing the 32-bit type they describe.
constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Ends a call with a SQL Server error. SQLite takes its own copy of the text, while the number
// survives only in the shared record. The functions here do not clear that record, so it keeps the
// last error raised. A caller must return straight afterwards, since setting another result would
// replace the error.
void Raise(sqlite3_context* ctx, int number, std::string message) {
    auto* error = static_cast<FunctionError*>(sqlite3_user_data(ctx));
    error->number = number;
    error->message = std::move(message);
    sqlite3_result_error(ctx, error->message.c_str(), -1);
}

// The varchar text of a value of SQLite type `type` without allocating:
// numbers are formatted into `buf`, texts point into SQLite's own copy.
std::string_view TextOf(sqlite3_value* v, int type, char (&buf)[40]) {
    switch (type) {
        case SQLITE_INTEGER: {
            const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_int64(v));
            return {buf, static_cast<std::size_t>(r.ptr - buf)};
        }
        case SQLITE_FLOAT: {
            const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_double(v));
            return {buf, static_cast<std::size_t>(r.ptr - buf)};
        }
        default: {
            // The bytes as stored (UTF-8, the session's encoding): asking for the
            // text would copy every column value to add its terminating NUL.
            const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
            return {p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))};
        }
    }
}

std::string_view TextOf(sqlite3_value* v, char (&buf)[40]) { return TextOf(v, sqlite3_value_type(v), buf); }

// Blobs count as text throughout, so the functions treat both types alike.
bool IsText(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_TEXT || t == SQLITE_BLOB;
}

// An integer operand, converting a text as SQL Server's implicit conversion
// to int does. False when an error has been raised.
bool IntOperand(sqlite3_context* ctx, sqlite3_value* v, std::int64_t& out) {
    // Callers must rule out NULL beforehand: it would reach the default branch as blank text and
    // count as 0.
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            out = sqlite3_value_int64(v);
            return true;
        case SQLITE_FLOAT: {
            const double d = std::trunc(sqlite3_value_double(v));
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // rejected too. The bounds lie just inside the int64 range, which keeps the cast below
            // defined.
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

// Two operands that both fit int must give an int; if either is wider, the full 64-bit range
// applies. So 2147483647 + 1 raises the int overflow, while 3000000000 + 1 gives 3000000001.
// `overflowed` reports that the 64-bit operation itself wrapped, in which case `r` is not used.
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

// The order of the tests decides the meaning: NULL wins over everything, two texts are joined, a
// float makes the sum a float, and the rest is integer arithmetic. Thus '5' + '1' is '51', but '5'
// + 1 is 6.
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
        // Built in SQLite's own allocator because sqlite3_result_text64 takes ownership of the
        // buffer and releases it with sqlite3_free.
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
    // Has to come before the integer path, where IntOperand would cut 1.5 down to 1.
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
    // Stops at the first operand that fails, so the left one's error is reported and is not
    // overwritten by the right one's.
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
        // Texts and blobs are refused even when they spell a number: tsql_neg('5') raises 8117,
        // whereas tsql_add('5', 1) gives 6.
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
            // Truncation toward zero precedes the range check, so -2.9 becomes -2 and 2147483647.9
            // still fits. Going through double does not blur the limits for integers, as values
            // near them are exact in a double.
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
    // SQLITE_TRANSIENT makes SQLite copy the digits, which is required because `buf` is on this
    // function's stack.
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The last n characters (not bytes) of a UTF-8 text.
std::string_view LastChars(std::string_view text, std::int64_t n) {
    if (n <= 0) return text.substr(text.size());
    if (static_cast<std::uint64_t>(n) >= text.size()) return text;  // never fewer bytes than characters
    // Where the last n bytes are ASCII, they are the last n characters: ids are.
    unsigned char high = 0;
    for (const char c : text.substr(text.size() - static_cast<std::size_t>(n))) high |= static_cast<unsigned char>(c);
    if (high < 0x80) return text.substr(text.size() - static_cast<std::size_t>(n));
    return text.substr(quillan::text::StepUtf8(text, text.size(), -n));
}

// The number of characters LEN counts: those of `text` without its trailing blanks.
std::int64_t LengthOf(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Every byte but the continuation bytes (10xxxxxx) starts a character;
    // eight bytes at a time, as every row's id passes here.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::int64_t count = static_cast<std::int64_t>(text.size());
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t continuations = word & ~(word << 1) & kHighBits;
        if (continuations) count -= std::popcount(continuations);
    }
    for (; i < text.size(); ++i) count -= (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    return count;
}

// The length argument of RIGHT, of SQLite type `type` (not NULL): false when
// an error has been raised.
bool RightLength(sqlite3_context* ctx, sqlite3_value* v, int type, std::int64_t& n) {
    if (type == SQLITE_INTEGER)
        n = sqlite3_value_int64(v);
    else if (!IntOperand(ctx, v, n))
        return false;
    if (n < 0) {
        Raise(ctx, kErrNegativeLength, "Invalid length parameter passed to the right function.");
        return false;
    }
    return true;
}

// The text that RIGHT(argv[0], argv[1]) gives; false when the result is already
// set (NULL for a NULL argument, or an error).
bool RightOf(sqlite3_context* ctx, sqlite3_value** argv, char (&buf)[40], std::string_view& suffix) {
    const int lengthType = sqlite3_value_type(argv[1]);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || lengthType == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return false;
    }
    std::int64_t n = 0;
    if (!RightLength(ctx, argv[1], lengthType, n)) return false;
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

// What CAST(RIGHT(...) AS INT) gives for one row.
enum class Outcome { Value, Null, Raised };

Outcome IntOfText(sqlite3_context* ctx, std::string_view text, std::int32_t& out) {
    switch (ParseTsqlInt(text, out)) {
        case IntParse::Ok:
            return Outcome::Value;
        case IntParse::Invalid:
            Raise(ctx, kErrConvertFailed, ConversionFailedMessage(text));
            return Outcome::Raised;
        case IntParse::Overflow:
            Raise(ctx, kErrConvertOverflow, ConversionOverflowMessage(text));
            return Outcome::Raised;
    }
    return Outcome::Raised;
}

constexpr std::uint64_t kPowersOf10[20] = {1ULL,
                                           10ULL,
                                           100ULL,
                                           1000ULL,
                                           10000ULL,
                                           100000ULL,
                                           1000000ULL,
                                           10000000ULL,
                                           100000000ULL,
                                           1000000000ULL,
                                           10000000000ULL,
                                           100000000000ULL,
                                           1000000000000ULL,
                                           10000000000000ULL,
                                           100000000000000ULL,
                                           1000000000000000ULL,
                                           10000000000000000ULL,
                                           100000000000000000ULL,
                                           1000000000000000000ULL,
                                           10000000000000000000ULL};

// CAST(RIGHT(x, n) AS INT) of an integer x (n >= 0) straight from its digits:
// the last n characters of its decimal text are its last n digits when it has
// more than n, its digits without the sign when a negative number has exactly
// n, else the whole number. False when the result does not fit an int: the
// text route then raises the error, which quotes the text.
bool IntOfRightOfInteger(std::int64_t x, std::int64_t n, std::int32_t& out) {
    const std::uint64_t digits = x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
    std::uint64_t magnitude = digits;
    bool negative = x < 0;
    if (n < 20) {
        if (digits >= kPowersOf10[n]) {
            // Seven, the tool's own length, by a constant: no division instruction.
            magnitude = n == 7 ? digits % 10000000 : digits % kPowersOf10[n];
            negative = false;
        } else if (negative && n > 0 && digits >= kPowersOf10[n - 1]) {
            negative = false;
        }
    }
    if (magnitude > (negative ? 2147483648ULL : 2147483647ULL)) return false;
    out = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                             : static_cast<std::int64_t>(magnitude));
    return true;
}

// CAST(RIGHT(x, n) AS INT) for one row.
Outcome IntOfRight(sqlite3_context* ctx, sqlite3_value* x, sqlite3_value* length, std::int32_t& out) {
    const int type = sqlite3_value_type(x), lengthType = sqlite3_value_type(length);
    // The tool's ids: an integer, a literal length, a result within the int range.
    if (type == SQLITE_INTEGER && lengthType == SQLITE_INTEGER) {
        const std::int64_t n = sqlite3_value_int64(length);
        if (n >= 0 && IntOfRightOfInteger(sqlite3_value_int64(x), n, out)) return Outcome::Value;
    }
    if (type == SQLITE_NULL || lengthType == SQLITE_NULL) return Outcome::Null;
    std::int64_t n = 0;
    if (!RightLength(ctx, length, lengthType, n)) return Outcome::Raised;
    char buf[40];
    return IntOfText(ctx, LastChars(TextOf(x, buf), n), out);
}

// The literal arguments of the largest-id forms: the length of the outer
// RIGHT, and the characters the prefixed form drops.
struct Literals {
    std::int64_t length = 0;
    std::int64_t drop = 0;
};

// CAST(RIGHT(ISNULL(RIGHT(x, LEN(x) - drop), fallback), n) AS INT) for one row,
// argv being x, n, drop, fallback: the largest-id form of ids behind a prefix,
// without any intermediate text. The translator passes this form only with
// integer literals of 0 or more for n and drop and a literal fallback, so that
// evaluating them for every row changes nothing.
Outcome IntOfRightOfTail(sqlite3_context* ctx, sqlite3_value** argv, const Literals& literals, std::int32_t& out) {
    sqlite3_value* x = argv[0];
    const int type = sqlite3_value_type(x);
    // LEN(NULL) is NULL, so is RIGHT of it, and ISNULL gives the fallback.
    if (type == SQLITE_NULL) return IntOfRight(ctx, argv[3], argv[1], out);
    char buf[40];
    const std::string_view text = TextOf(x, type, buf);
    const std::int64_t keep = LengthOf(text) - literals.drop;
    if (keep < 0 || literals.length < 0) {
        Raise(ctx, kErrNegativeLength, "Invalid length parameter passed to the right function.");
        return Outcome::Raised;
    }
    return IntOfText(ctx, LastChars(LastChars(text, keep), literals.length), out);
}

// CAST(RIGHT(x, n) AS INT) in one step, without the intermediate text, and
// the prefixed form above with four arguments.
void IntOfRightFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::int32_t value = 0;
    const Outcome outcome =
        argc == 4
            ? IntOfRightOfTail(ctx, argv, Literals{sqlite3_value_int64(argv[1]), sqlite3_value_int64(argv[2])}, value)
            : IntOfRight(ctx, argv[0], argv[1], value);
    switch (outcome) {
        case Outcome::Value:
            sqlite3_result_int(ctx, value);
            return;
        case Outcome::Null:
            sqlite3_result_null(ctx);
            return;
        case Outcome::Raised:
            return;
    }
}

// MAX over the two forms as one aggregate: a single call per row, where
// max() over the scalar form would make two. The translator uses it only with
// literals for n and drop, so they are read once.
struct MaxState {
    bool started;  // `literals` are read
    bool any;      // `max` holds a value
    std::int32_t max;
    Literals literals;
};

template <int Args>
void MaxIntOfRightStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* state = static_cast<MaxState*>(sqlite3_aggregate_context(ctx, sizeof(MaxState)));
    if (!state) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (!state->started) {
        state->literals = {sqlite3_value_int64(argv[1]), Args == 4 ? sqlite3_value_int64(argv[2]) : 0};
        state->started = true;
    }
    std::int32_t value = 0;
    Outcome outcome;
    if constexpr (Args == 4) {
        outcome = IntOfRightOfTail(ctx, argv, state->literals, value);
    } else if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && state->literals.length >= 0 &&
               IntOfRightOfInteger(sqlite3_value_int64(argv[0]), state->literals.length, value)) {
        outcome = Outcome::Value;
    } else {
        outcome = IntOfRight(ctx, argv[0], argv[1], value);
    }
    if (outcome != Outcome::Value) return;  // NULLs do not count
    if (!state->any || value > state->max) {
        state->any = true;
        state->max = value;
    }
}

void MaxIntOfRightFinal(sqlite3_context* ctx) {
    const auto* state = static_cast<MaxState*>(sqlite3_aggregate_context(ctx, 0));
    if (state && state->any)
        sqlite3_result_int(ctx, state->max);
    else
        sqlite3_result_null(ctx);  // no rows, or only NULLs
}

// LEN(x): characters of x's varchar text without trailing blanks.
void LenFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    char buf[40];
    sqlite3_result_int64(ctx, LengthOf(TextOf(v, buf)));
}

// Folds ASCII letters only. Bytes of multi-byte characters pass through unchanged and are compared
// by value.
unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Drops trailing blanks, compares folded bytes, and puts the shorter text first when one is a
// prefix of the other: 'Abc ' equals 'abc', and 'ab' sorts before 'abc'. The lengths must be
// honoured, as the texts need not be terminated. An index using this collation is stored in this
// order, so changing the rules would put existing indexes out of step.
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
    if (end - i <= 9) {  // no overflow possible: the ids' seven digits
        for (; i < end; ++i) {
            const unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
            if (digit > 9) return IntParse::Invalid;
            value = value * 10 + digit;
        }
        out = static_cast<std::int32_t>(negative ? -value : value);
        return IntParse::Ok;
    }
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
    using Scalar = void (*)(sqlite3_context*, int, sqlite3_value**);
    using Final = void (*)(sqlite3_context*);
    struct Fn {
        const char* name;
        int args;
        Scalar scalar;
        Scalar step = nullptr;  // an aggregate, when set
        Final final = nullptr;
    };
    static constexpr Fn kFunctions[] = {
        {"tsql_right", 2, RightFn},
        {"tsql_len", 1, LenFn},
        {"tsql_int", 1, IntFn},
        {"tsql_text", 1, TextFn},
        {"tsql_int_right", 2, IntOfRightFn},
        {"tsql_int_right", 4, IntOfRightFn},
        {"tsql_max_int_right", 2, nullptr, MaxIntOfRightStep<2>, MaxIntOfRightFinal},
        {"tsql_max_int_right", 4, nullptr, MaxIntOfRightStep<4>, MaxIntOfRightFinal},
        {"tsql_add", 2, AddFn},
        {"tsql_sub", 2, SubFn},
        {"tsql_neg", 1, NegFn},
    };
    for (const Fn& f : kFunctions) {
        const int rc =
            sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, error,
                                       f.scalar, f.step, f.final, nullptr);
        if (rc != SQLITE_OK) throw DbError(std::string("Cannot register the function ") + f.name + ".");
    }
    if (sqlite3_create_collation_v2(db, kCaseInsensitiveCollation, SQLITE_UTF8, nullptr, CompareCaseInsensitive,
                                    nullptr) != SQLITE_OK)
        throw DbError("Cannot register the text collation.");
}

}  // namespace quillan::db::local
