/*
 * Turns the text of one T-SQL statement into a flat list of tokens for a parser to walk. Tokenize
 * builds a short-lived Lexer whose single cursor moves forward: blanks and comments are passed
 * over, then one token is cut at the cursor, until the text runs out and an End token closes the
 * list. Keywords are folded to upper case and quoted text is unquoted, while each token made from
 * text also keeps its original spelling and byte offset for error messages. Text outside the
 * subset stops the run with an exception, so a caller gets no partial list.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/db/local/sql_errors.h"
#include "platform/db/local/tsql_token.h"

namespace quillan::db::local {
namespace {

// Reserved words: the subset's own and others that must never be taken for a
// column name, so that a statement outside the subset is refused clearly.
constexpr std::array<std::string_view, 52> kKeywords = {
    "SELECT",   "DISTINCT",    "FROM",   "WHERE",   "AND",    "ORDER", "BY",      "ASC",      "DESC",
    "UPDATE",   "SET",         "INSERT", "INTO",    "CAST",   "AS",    "NULL",    "OR",       "NOT",
    "IN",       "IS",          "LIKE",   "BETWEEN", "JOIN",   "ON",    "GROUP",   "HAVING",   "UNION",
    "TOP",      "DELETE",      "DROP",   "CREATE",  "ALTER",  "EXEC",  "EXECUTE", "TRUNCATE", "VALUES",
    "CASE",     "WHEN",        "THEN",   "ELSE",    "END",    "USE",   "DECLARE", "BEGIN",    "COMMIT",
    "ROLLBACK", "TRANSACTION", "WITH",   "ALL",     "EXISTS", "INNER", "OUTER",
};

// Bytes from 0x80 up count as letters, so a UTF-8 name in another script stays in one piece
// without being decoded. The parameter is unsigned because std::isalpha is undefined for negative
// char values.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
// Digits and '$' may continue a name but not begin it: "a1$" is one identifier, while "1a" goes to
// the number branch of next() and is refused there.
bool IsIdentPart(unsigned char c) { return IsIdentStart(c) || std::isdigit(c) || c == '$'; }

std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Meant for one pass over one statement. Each call of next() either moves pos_ forward by at least
// one byte or throws, which is what makes the loop in run() end.
class Lexer {
public:
    explicit Lexer(const std::string& sql) : sql_(sql) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        for (;;) {
            skipBlanksAndComments();
            if (pos_ >= sql_.size()) break;
            out.push_back(next());
        }
        // The End token keeps its default kind and empty text. It is added even for blank input,
        // so the list is never empty, and its offset points just past the last byte.
        Token end;
        end.offset = sql_.size();
        out.push_back(end);
        return out;
    }

private:
    void skipBlanksAndComments() {
        while (pos_ < sql_.size()) {
            const unsigned char c = sql_[pos_];
            if (std::isspace(c)) {
                ++pos_;
            } else if (sql_.compare(pos_, 2, "--") == 0) {
                // A line comment may end with the statement instead of a newline; the cursor then
                // goes straight to the end.
                const auto eol = sql_.find('\n', pos_);
                pos_ = eol == std::string::npos ? sql_.size() : eol + 1;
            } else if (sql_.compare(pos_, 2, "/*") == 0) {
                const auto close = sql_.find("*/", pos_ + 2);
                if (close == std::string::npos) throw DbError("Missing end comment mark '*/'.", 113);
                pos_ = close + 2;
            } else {
                break;
            }
        }
    }

    // Call this after pos_ has passed the token, since the spelling is cut from start up to pos_.
    // For [Order Id] the text is Order Id and the spelling keeps the brackets.
    Token make(Token::Kind kind, std::string text, std::size_t start) {
        Token t;
        t.kind = kind;
        t.text = std::move(text);
        t.offset = start;
        t.spelling = sql_.substr(start, pos_ - start);
        return t;
    }

    // A quoted run closed by `close`, the closing character doubled inside.
    std::string quoted(char close, std::size_t start) {
        // Expects pos_ just behind the opening quote and leaves it just behind the closing one.
        // `start` is the position of the opening quote and serves the error messages alone.
        std::string value;
        for (;;) {
            if (pos_ >= sql_.size()) {
                if (close == '\'')
                    throw DbError(
                        "Unclosed quotation mark after the character string '" + sql_.substr(start + 1) + "'.", 105);
                throw SyntaxError(sql_.substr(start));
            }
            const char c = sql_[pos_++];
            if (c == close) {
                // Two closing characters in a row stand for one and do not end the run: 'it''s'
                // gives it's, and [a]]b] gives a]b.
                if (pos_ < sql_.size() && sql_[pos_] == close) {
                    value += close;
                    ++pos_;
                    continue;
                }
                return value;
            }
            value += c;
        }
    }

    Token next() {
        const std::size_t start = pos_;
        const unsigned char c = sql_[pos_];
        // Tested before names, because N would otherwise be read as an identifier of its own. The
        // quote sits one byte after the N, hence start + 1 for quoted(), while the token itself
        // begins at the N.
        if ((c == 'N' || c == 'n') && pos_ + 1 < sql_.size() && sql_[pos_ + 1] == '\'') {
            pos_ += 2;
            std::string v = quoted('\'', start + 1);
            return make(Token::Kind::String, std::move(v), start);
        }
        if (IsIdentStart(c)) {
            while (pos_ < sql_.size() && IsIdentPart(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
            const std::string word = sql_.substr(start, pos_ - start);
            const std::string upper = Upper(word);
            // Only bare words are compared with the keywords. A bracketed or double-quoted word
            // takes the other branch and stays an Identifier, so [order] can name a column.
            if (std::find(kKeywords.begin(), kKeywords.end(), upper) != kKeywords.end())
                return make(Token::Kind::Keyword, upper, start);
            return make(Token::Kind::Identifier, word, start);
        }
        if (std::isdigit(c)) {
            while (pos_ < sql_.size() && std::isdigit(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
            // Looks at the byte that stopped the digits, so a number is not silently split in two:
            // "12.5" is reported as unsupported and "12abc" as a syntax error near "12a".
            if (pos_ < sql_.size()) {
                const unsigned char d = sql_[pos_];
                if (d == '.' || d == 'e' || d == 'E' || d == 'x' || d == 'X')
                    throw UnsupportedError("numbers other than decimal integers ('" +
                                           sql_.substr(start, pos_ + 1 - start) + "...')");
                if (IsIdentPart(d)) throw SyntaxError(sql_.substr(start, pos_ + 1 - start));
            }
            return make(Token::Kind::Integer, sql_.substr(start, pos_ - start), start);
        }
        switch (c) {
            case '\'': {
                ++pos_;
                std::string v = quoted('\'', start);
                return make(Token::Kind::String, std::move(v), start);
            }
            case '[':
            case '"': {
                ++pos_;
                std::string v = quoted(c == '[' ? ']' : '"', start);
                // SQL Server refuses an empty name instead of looking it up.
                if (v.empty()) throw EmptyNameError();
                return make(Token::Kind::Identifier, std::move(v), start);
            }
            case '(':
            case ')':
            case ',':
            case '.':
            case '*':
            case '=':
            case '+':
            case '-':
            case ';':
            case '/':
            case '%':
            case '&':
            case '|':
            case '^':
            case '~':
                // A '-' or '/' that gets here does not open a comment, as skipBlanksAndComments()
                // has already consumed those.
                ++pos_;
                return make(Token::Kind::Symbol, std::string(1, static_cast<char>(c)), start);
            case '<':
            case '>':
            case '!':
                ++pos_;
                // Takes a second character where it belongs to the operator, so "<=" and "<>" each
                // become one symbol.
                if (pos_ < sql_.size() && (sql_[pos_] == '=' || sql_[pos_] == '>')) ++pos_;
                return make(Token::Kind::Symbol, sql_.substr(start, pos_ - start), start);
            case '@':
                throw UnsupportedError("variables ('" + sql_.substr(start, 16) + "')");
            default:
                throw SyntaxError(std::string(1, static_cast<char>(c)));
        }
    }

    // A reference, not a copy: the statement must outlive the Lexer, which holds within Tokenize.
    const std::string& sql_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<Token> Tokenize(const std::string& sql) { return Lexer(sql).run(); }

}  // namespace quillan::db::local
