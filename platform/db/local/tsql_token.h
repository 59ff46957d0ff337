#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillan::db::local {

// One lexical unit of a T-SQL statement.
struct Token {
    enum class Kind {
        Identifier,  // plain or [bracketed] name; `text` holds the name itself
        Keyword,     // reserved word of the subset; `text` upper-cased
        Integer,     // decimal digits; `text` holds them
        String,      // 'text' or N'text'; `text` holds the value with quotes undone
        Symbol,      // ( ) , . * = + - ;
        End,
    };
    Kind kind = Kind::End;
    std::string text;
    std::size_t offset = 0;  // byte position in the statement, for messages
    std::string spelling;    // the token as written, for "Incorrect syntax near" messages
};

// Splits a statement into tokens. Throws DbError for text that is no token of
// the subset (an unclosed quote, a character the subset has no use for).
std::vector<Token> Tokenize(const std::string& sql);

}  // namespace quillan::db::local
