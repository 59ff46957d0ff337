/*
 * Turns one T-SQL statement of the supported subset into the syntax tree by recursive descent.
 * ParseStatement tokenizes the text and gives the tokens to a Parser, whose statement() picks the
 * SELECT, UPDATE or INSERT rule from the first word and then insists that the input is used up.
 * The clause rules share expr(), which goes down through unary() to primary() and back into
 * select() for subqueries. All of them advance one cursor and share one depth counter. Anything
 * outside the subset ends in an exception, by way of refuse() or a more specific message; names
 * are not looked up here.
 */
#include "platform/db/local/tsql_parser.h"

#include <charconv>

#include "platform/db/local/sql_errors.h"
#include "platform/db/local/tsql_token.h"

namespace quillan::db::local {
namespace {

// Bounds the recursion of the parser and the height of the trees it builds. One pair of
// parentheses costs two levels, one in expr() and one in unary(), so 63 nested pairs around a
// literal still pass and 64 do not.
constexpr int kMaxDepth = 128;

// Serves a single statement. The token list must not be empty and must finish with an End token,
// because peek() and take() rely on a last element to stop at.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    Statement statement() {
        const Token& first = peek();
        Statement result;
        if (isKeyword(first, "SELECT")) {
            result = select();
        } else if (isKeyword(first, "UPDATE")) {
            result = update();
        } else if (isKeyword(first, "INSERT")) {
            result = insert();
        } else if (first.kind == Token::Kind::End) {
            throw UnsupportedError("an empty statement");
        } else if (first.kind == Token::Kind::Keyword) {
            throw UnsupportedError(first.text + " statements");
        } else {
            throw SyntaxError(first.spelling);
        }
        // One closing semicolon is allowed; whatever follows it counts as a second statement.
        if (acceptSymbol(";") && peek().kind != Token::Kind::End)
            throw UnsupportedError("more than one statement in one call");
        // The rules stop at the first token they do not know and leave it in place. This check
        // catches such leftovers, for example the second word in `SELECT a b`.
        if (peek().kind != Token::Kind::End) refuse(peek());
        return result;
    }

private:
    // Looking past the end yields the last token again, so callers can look ahead without a bounds
    // check.
    const Token& peek(std::size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    // Does not move beyond the last token. The reference stays valid after further calls because
    // tokens_ is not changed once parsing starts; primary() and cast() depend on that.
    const Token& take() {
        const Token& t = peek();
        if (pos_ < tokens_.size() - 1) ++pos_;
        return t;
    }
    static bool isKeyword(const Token& t, const char* kw) { return t.kind == Token::Kind::Keyword && t.text == kw; }
    static bool isSymbol(const Token& t, const char* s) { return t.kind == Token::Kind::Symbol && t.text == s; }
    bool acceptKeyword(const char* kw) {
        if (!isKeyword(peek(), kw)) return false;
        take();
        return true;
    }
    bool acceptSymbol(const char* s) {
        if (!isSymbol(peek(), s)) return false;
        take();
        return true;
    }
    void expectKeyword(const char* kw) {
        if (!acceptKeyword(kw)) refuse(peek());
    }
    void expectSymbol(const char* s) {
        if (!acceptSymbol(s)) refuse(peek());
    }

    // A token that cannot stand where it stands: a construct beyond the subset
    // is named as such, anything else is a syntax error.
    [[noreturn]] void refuse(const Token& t) const {
        if (t.kind == Token::Kind::Keyword) throw UnsupportedError("'" + t.text + "' here");
        if (t.kind == Token::Kind::Symbol && t.text != "(" && t.text != ")" && t.text != "," && t.text != ";" &&
            t.text != ".")
            throw UnsupportedError("the operator '" + t.text + "' here");
        // The end has no spelling worth showing, so the message names the token before it: `SELECT
        // a FROM` complains about FROM.
        if (t.kind == Token::Kind::End) {
            const Token& last = tokens_.size() >= 2 ? tokens_[tokens_.size() - 2] : t;
            throw SyntaxError(last.spelling);
        }
        throw SyntaxError(t.spelling);
    }

    std::string identifier() {
        if (peek().kind != Token::Kind::Identifier) refuse(peek());
        return take().text;
    }

    // Accepts `orders` and `sales..orders`; the latter sets database to sales, table to orders and
    // keeps the whole name in `written`. The one-dot form `dbo.orders` and the full form
    // `sales.dbo.orders` are refused, each with its own message.
    TableName tableName() {
        TableName name;
        const std::string first = identifier();
        if (!isSymbol(peek(), ".")) {
            name.table = first;
            name.written = first;
            return name;
        }
        take();
        if (!acceptSymbol(".")) {
            if (peek().kind == Token::Kind::Identifier && isSymbol(peek(1), "."))
                throw UnsupportedError("names with a schema ('" + first + "." + peek().text +
                                       ". ..'); write db..table");
            throw UnsupportedError("the name '" + first + "." + peek().spelling + "'; write db..table");
        }
        name.database = first;
        name.table = identifier();
        name.written = first + ".." + name.table;
        if (isSymbol(peek(), ".")) throw UnsupportedError("names with more than three parts");
        return name;
    }

    // Used for a top-level SELECT, for the source of an INSERT and for subqueries. It therefore
    // does not check what comes after it: statement() demands the end there, primary() a closing
    // parenthesis.
    SelectStmt select() {
        expectKeyword("SELECT");
        SelectStmt s;
        if (acceptKeyword("DISTINCT"))
            s.distinct = true;
        else
            acceptKeyword("ALL");
        if (isKeyword(peek(), "TOP")) throw UnsupportedError("TOP");
        if (acceptSymbol("*")) {
            s.star = true;
        } else {
            do s.items.push_back(expr());
            while (acceptSymbol(","));
        }
        if (acceptKeyword("INTO")) throw UnsupportedError("SELECT ... INTO");
        if (acceptKeyword("FROM")) {
            s.from = tableName();
            // An identifier right after the table can only be an alias written without AS, so both
            // spellings get the same message.
            if (peek().kind == Token::Kind::Identifier || isKeyword(peek(), "AS"))
                throw UnsupportedError("table aliases");
            if (isSymbol(peek(), ",") || isKeyword(peek(), "JOIN") || isKeyword(peek(), "INNER"))
                throw UnsupportedError("more than one table in FROM");
        }
        if (s.star && !s.from) throw DbError("Must specify table to select from.", 263);
        if (acceptKeyword("WHERE")) s.where = condition();
        if (isKeyword(peek(), "GROUP")) throw UnsupportedError("GROUP BY");
        if (isKeyword(peek(), "ORDER")) {
            take();
            expectKeyword("BY");
            do {
                OrderTerm term;
                term.expr = expr();
                if (acceptKeyword("DESC"))
                    term.descending = true;
                else
                    acceptKeyword("ASC");
                s.orderBy.push_back(std::move(term));
            } while (acceptSymbol(","));
        }
        return s;
    }

    // Reads a flat chain of `expr = expr` joined by AND. Parentheses belong to expressions only,
    // so `(a = 1)` is refused at the equals sign. OR is tested for separately to give it a clearer
    // message than refuse() would.
    std::vector<Equality> condition() {
        std::vector<Equality> terms;
        do {
            Equality e;
            e.left = expr();
            if (!acceptSymbol("=")) {
                if (isKeyword(peek(), "OR")) throw UnsupportedError("OR in a condition");
                refuse(peek());
            }
            e.right = expr();
            terms.push_back(std::move(e));
        } while (acceptKeyword("AND"));
        if (isKeyword(peek(), "OR")) throw UnsupportedError("OR in a condition");
        return terms;
    }

    UpdateStmt update() {
        expectKeyword("UPDATE");
        UpdateStmt u;
        u.target = tableName();
        expectKeyword("SET");
        do {
            Assignment a;
            // The target is a bare identifier, so the equals sign after it is consumed here as the
            // assignment; expr() itself stops at any further one.
            a.column = identifier();
            expectSymbol("=");
            a.value = expr();
            u.assignments.push_back(std::move(a));
        } while (acceptSymbol(","));
        if (isKeyword(peek(), "FROM")) throw UnsupportedError("UPDATE ... FROM");
        if (acceptKeyword("WHERE")) u.where = condition();
        return u;
    }

    InsertSelectStmt insert() {
        expectKeyword("INSERT");
        acceptKeyword("INTO");
        InsertSelectStmt ins;
        ins.target = tableName();
        if (isSymbol(peek(), "(")) throw UnsupportedError("INSERT with a column list");
        if (isKeyword(peek(), "VALUES")) throw UnsupportedError("INSERT ... VALUES");
        // select() would refuse a wrong word as well; the checks before it exist to name the
        // common INSERT forms in the error.
        if (!isKeyword(peek(), "SELECT")) refuse(peek());
        ins.source = std::make_unique<SelectStmt>(select());
        return ins;
    }

    template <class Node>
    ExprPtr make(Node node, std::size_t offset) {
        auto e = std::make_unique<Expr>();
        e->node = std::move(node);
        e->offset = offset;
        return e;
    }

    [[noreturn]] static void NestedTooDeeply() {
        throw DbError("Some part of your SQL statement is nested too deeply.", 191);
    }

    // Counts one level for as long as a rule is active, including when an exception leaves it. If
    // the constructor itself throws, the count stays raised, which does not matter because the
    // parser is then abandoned.
    struct DepthGuard {
        explicit DepthGuard(int& d) : depth(d) {
            if (++depth > kMaxDepth) NestedTooDeeply();
        }
        ~DepthGuard() { --depth; }
        int& depth;
    };

    ExprPtr expr() {
        DepthGuard guard(depth_);
        // Each operator puts the expression so far one level deeper, so it counts
        // as nesting too: a long chain would otherwise build a tree deeper than
        // the translation and the tree's own destruction can walk.
        struct Restore {
            // Takes back the levels added by the operators in the loop below. It is declared after
            // `guard` and so runs before it, leaving the guard to remove just its own level.
            int& depth;
            int entry;
            ~Restore() { depth = entry; }
        } restore{depth_, depth_};
        ExprPtr left = unary();
        for (;;) {
            const Token& t = peek();
            if (isSymbol(t, "+") || isSymbol(t, "-")) {
                // These levels are kept until the whole chain is finished. A top-level chain such
                // as 1 + 1 + ... may hold 126 operators; the 127th reaches level 128 and the
                // unary() after it exceeds the limit.
                if (++depth_ > kMaxDepth) NestedTooDeeply();
                const std::size_t offset = take().offset;
                ExprPtr right = unary();
                // Wrapping the tree so far as the left operand makes the operators
                // left-associative: 10 - 4 - 3 becomes (10 - 4) - 3, which is 3. The offset
                // recorded is that of the operator, not of the left operand.
                left = make(Binary{t.text[0], std::move(left), std::move(right)}, offset);
            } else if (t.kind == Token::Kind::Symbol && (t.text == "*" || t.text == "/" || t.text == "%" ||
                                                         t.text == "&" || t.text == "|" || t.text == "^")) {
                throw UnsupportedError("the operator '" + t.text + "'");
            } else {
                return left;
            }
        }
    }

    // Signs bind tighter than binary operators, so -a + b negates only a. A plus sign leaves no
    // node behind. Each sign recurses, which is why this rule needs a depth guard of its own.
    ExprPtr unary() {
        DepthGuard guard(depth_);
        const Token& t = peek();
        if (isSymbol(t, "-")) {
            take();
            return make(Negate{unary()}, t.offset);
        }
        if (isSymbol(t, "+")) {
            take();
            return unary();
        }
        return primary();
    }

    ExprPtr primary() {
        const Token& t = take();
        switch (t.kind) {
            case Token::Kind::Integer: {
                std::int64_t v = 0;
                // The digits must fit int64 and be consumed completely. A minus sign is handled in
                // unary(), so the literal is checked without it, and 9223372036854775808 is
                // refused even as a negative number.
                const auto [p, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
                if (ec != std::errc() || p != t.text.data() + t.text.size())
                    throw UnsupportedError("the integer " + t.text + ", which is too large");
                return make(IntLiteral{v}, t.offset);
            }
            case Token::Kind::String:
                return make(TextLiteral{t.text}, t.offset);
            case Token::Kind::Identifier: {
                // An opening parenthesis is what separates a function call from a column. It is
                // consumed here, so call() starts at the first argument.
                if (acceptSymbol("(")) return call(t);
                if (isSymbol(peek(), ".")) throw UnsupportedError("qualified column names ('" + t.text + ".')");
                return make(ColumnRef{t.text}, t.offset);
            }
            case Token::Kind::Keyword:
                if (t.text == "NULL") return make(NullLiteral{}, t.offset);
                if (t.text == "CAST") return cast(t);
                refuse(t);
            case Token::Kind::Symbol:
                if (t.text == "(") {
                    // SELECT after the parenthesis means a scalar subquery; anything else is plain
                    // grouping, which returns the inner expression without a node of its own.
                    // depth_ carries on through select(), so nested subqueries count toward the
                    // same limit.
                    if (isKeyword(peek(), "SELECT")) {
                        auto sub = std::make_unique<SelectStmt>(select());
                        if (!sub->orderBy.empty()) throw UnsupportedError("ORDER BY in a subquery");
                        expectSymbol(")");
                        return make(Subquery{std::move(sub)}, t.offset);
                    }
                    ExprPtr inner = expr();
                    expectSymbol(")");
                    return inner;
                }
                refuse(t);
            case Token::Kind::End:
                refuse(t);
        }
        refuse(t);
    }

    ExprPtr call(const Token& nameToken) {
        FunctionCall f;
        // Upper-casing lets later code match the name whatever its case in the statement. Whether
        // such a function exists is not checked here.
        for (char c : nameToken.text) f.name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (isKeyword(peek(), "DISTINCT") || isKeyword(peek(), "ALL"))
            throw UnsupportedError("DISTINCT or ALL inside " + f.name + "()");
        if (!acceptSymbol(")")) {
            do f.args.push_back(expr());
            while (acceptSymbol(","));
            expectSymbol(")");
        }
        return make(std::move(f), nameToken.offset);
    }

    ExprPtr cast(const Token& castToken) {
        expectSymbol("(");
        ExprPtr operand = expr();
        expectKeyword("AS");
        const Token& type = peek();
        // The type name arrives as an identifier, not a keyword, and is compared without regard to
        // case, so `int` and `INT` both pass.
        if (type.kind != Token::Kind::Identifier) refuse(type);
        take();
        std::string upper;
        for (char c : type.text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper != "INT") throw UnsupportedError("CAST to " + type.text + " (only CAST ... AS INT)");
        expectSymbol(")");
        return make(CastToInt{std::move(operand)}, castToken.offset);
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    // Current nesting level, shared by expr() and unary() across subqueries and function
    // arguments.
    int depth_ = 0;
};

}  // namespace

// A fresh Parser for each call means that no cursor or depth is carried over, even after a
// statement that failed.
Statement ParseStatement(const std::string& sql) { return Parser(Tokenize(sql)).statement(); }

}  // namespace quillan::db::local
