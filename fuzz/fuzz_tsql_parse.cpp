// The local server's tokenizer and parser alone (no SQLite), for speed: any
// text parses or is refused with a DbError, and every token points at the
// text it was read from.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/db/db_error.h"
#include "platform/db/local/tsql_parser.h"
#include "platform/db/local/tsql_token.h"

namespace fz = quillan::fuzzing;
namespace local = quillan::db::local;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string sql(reinterpret_cast<const char*>(data), size);
    try {
        const auto tokens = local::Tokenize(sql);
        if (tokens.empty() || tokens.back().kind != local::Token::Kind::End || tokens.back().offset != sql.size())
            fz::Finding("the token list does not end at the end of the text");
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
            const local::Token& t = tokens[i];
            if (t.kind == local::Token::Kind::End) fz::Finding("an end token before the end");
            if (t.spelling.empty() || t.offset + t.spelling.size() > sql.size() ||
                sql.compare(t.offset, t.spelling.size(), t.spelling) != 0)
                fz::Finding("a token's spelling is not the text at its offset");
            if (t.offset + t.spelling.size() > tokens[i + 1].offset) fz::Finding("tokens overlap");
        }
    } catch (const quillan::db::DbError& e) {
        if (e.description().empty()) fz::Finding("a DbError without a description");
    }
    try {
        (void)local::ParseStatement(sql);
    } catch (const quillan::db::DbError& e) {
        if (e.description().empty()) fz::Finding("a DbError without a description");
    }
    return 0;
}
