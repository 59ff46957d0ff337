/*
 * Translates a parsed T-SQL statement into one SQLite statement with its bound texts and column
 * names. Expressions are built from the inside out, each as a Gen that carries its SQL along with
 * what the enclosing expression must know to check it, convert it or fold it into a cheaper call.
 * Tables are opened through the catalog on the way, so the databases are attached by the time the
 * SQL is returned. Mistakes that SQLite would let pass are raised here with SQL Server's wording
 * and numbers. A Generator serves a single statement, since its parameters and table aliases count
 * up through all nested queries.
 */
#include "platform/db/local/sqlite_codegen.h"

#include <optional>

#include "platform/db/local/sql_errors.h"
#include "platform/db/local/tsql_functions.h"

namespace quillan::db::local {
namespace {

// Doubles inner quotes, so a name holding one cannot end the identifier early: a"b becomes "a""b".
std::string Quoted(const std::string& id) {
    std::string r = "\"";
    for (char c : id) r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

const std::string kCollate = std::string(" COLLATE ") + kCaseInsensitiveCollation;

// A table whose columns an expression may use, linked to that of the enclosing query. Scopes are
// local variables of select and update, so pointers to them are good only during that call.
struct Scope {
    std::string alias;
    TableInfo table;
    const Scope* outer = nullptr;
};

// RIGHT(column, LEN(column) - drop), and the replacement of its NULL when ISNULL wraps it.
// Held by the subtraction as well, before RIGHT takes it.
struct Tail {
    // The generated SQL, such as t0."id", so that comparing two of these compares table and column
    // at once.
    std::string column;
    std::int64_t drop = 0;
    // SQL text as well: a parameter such as ?1, or NULL. Unset means that no ISNULL surrounds the
    // RIGHT.
    std::optional<std::string> fallback;
};

// One translated expression with what SQL Server would know of it.
struct Gen {
    std::string sql;
    SqlType type = SqlType::Unknown;
    bool isNull = false;
    bool isIntLiteral = false;
    bool hasAggregate = false;
    bool hasSubquery = false;
    std::string bareColumn;                // a column of the query's own table outside any aggregate
    std::int64_t literal = 0;              // the value, when isIntLiteral
    bool isLength = false;                 // a LEN(): never negative, far below the int limit
    std::optional<std::string> rightArgs;  // "x, n" when this is RIGHT(x, n)

    // What the largest-id forms are recognised by, so that they run as one
    // function (see tsql_int_right and tsql_max_int_right).
    bool isColumn = false;                    // a column reference
    bool isConstant = false;                  // a literal, or one converted to text: needs no row and cannot fail
    std::optional<std::string> lengthOf;      // the column, when this is LEN(column)
    std::optional<Tail> lengthMinus;          // LEN(column) - drop, without fallback
    std::optional<Tail> tail;                 // RIGHT(column, LEN(column) - drop), or ISNULL of it
    bool literalLength = false;               // RIGHT's length is an integer literal
    std::optional<std::string> intRightArgs;  // the arguments, when this is tsql_int_right(...) with literals
};

struct Ctx {
    const Scope* scope = nullptr;     // innermost table, or null
    const Scope* ownScope = nullptr;  // the table of the query being translated
    bool insideAggregate = false;
    int aggregateError = 0;  // when not 0, an aggregate here is this error
};

struct SelectGen {
    std::string sql;
    std::vector<Gen> items;
    std::vector<std::string> names;
};

// Combines only the facts that spread from parts to the whole. The others, such as isConstant,
// tail or rightArgs, start afresh, so a caller must set again those that still hold for the new
// expression.
Gen Merge(std::string sql, SqlType type, std::initializer_list<const Gen*> parts) {
    Gen g;
    g.sql = std::move(sql);
    g.type = type;
    for (const Gen* p : parts) {
        g.hasAggregate |= p->hasAggregate;
        g.hasSubquery |= p->hasSubquery;
        if (g.bareColumn.empty()) g.bareColumn = p->bareColumn;
    }
    return g;
}

// Real wins over Int, and one Int is enough when the other side is text or NULL: '5' + 1 is an
// Int. Two sides without a number give Unknown.
SqlType NumericType(const Gen& a, const Gen& b) {
    if (a.type == SqlType::Real || b.type == SqlType::Real) return SqlType::Real;
    if (a.type == SqlType::Int || b.type == SqlType::Int) return SqlType::Int;
    return SqlType::Unknown;
}

// Walks the statement once, collecting bound texts in out_ while the SQL is still being built.
class Generator {
public:
    Generator(Catalog& catalog, std::string current) : catalog_(catalog), current_(std::move(current)) {}

    // Moves out_ away at the end, so it can be called only once. The text parameters are already
    // in out_ by then; an UPDATE or INSERT leaves the columns unset.
    Translation run(const Statement& statement) {
        if (const auto* s = std::get_if<SelectStmt>(&statement)) {
            SelectGen sel = select(*s, nullptr, nullptr);
            out_.sql = std::move(sel.sql);
            out_.columns = std::move(sel.names);
            out_.hasResultSet = true;
        } else if (const auto* u = std::get_if<UpdateStmt>(&statement)) {
            update(*u);
        } else {
            insert(std::get<InsertSelectStmt>(statement));
        }
        return std::move(out_);
    }

private:
    // Attaches the database first, since the table can only be looked up there. The error quotes
    // the name as the query wrote it.
    std::pair<AttachedDatabase, TableInfo> table(const TableName& name) {
        const AttachedDatabase db = catalog_.attach(name.database.value_or(current_));
        std::optional<TableInfo> info = catalog_.findTable(db, name.table);
        if (!info) throw InvalidObjectError(name.written);
        return {db, std::move(*info)};
    }

    // The explicit number ties the placeholder to its value wherever the SQL ends up. Folded calls
    // rely on this: they repeat a placeholder in a new argument list without binding its value
    // again.
    std::string textParameter(std::string value) {
        out_.textParameters.push_back(std::move(value));
        return "?" + std::to_string(out_.textParameters.size());
    }

    // Only Int and Text have a conversion; for other targets, for NULL and for a matching type the
    // expression comes back unchanged. An integer literal 7 for a text column becomes a bound "7".
    Gen Convert(Gen g, SqlType to) {
        if (g.isNull || g.type == to) return g;
        if (to == SqlType::Text && g.isIntLiteral) {
            // Its text is known now. A function's text result would be copied
            // for every row it is passed on in.
            Gen t;
            t.sql = textParameter(std::to_string(g.literal));
            t.type = SqlType::Text;
            t.isConstant = true;
            return t;
        }
        if (to == SqlType::Int)
            g.sql = "tsql_int(" + g.sql + ")";
        else if (to == SqlType::Text)
            g.sql = "tsql_text(" + g.sql + ")";
        else
            return g;
        const bool constant = g.isConstant && to == SqlType::Text;  // a literal's text; a conversion to int can fail
        // Merge reads only the flags of `g`, so its SQL can be moved out in the same call.
        Gen c = Merge(std::move(g.sql), to, {&g});
        c.isConstant = constant;
        return c;
    }

    static void RequireArgs(const FunctionCall& f, std::size_t n) {
        if (f.args.size() != n) {
            std::string lower = LowerAscii(f.name);
            throw DbError("The " + lower + " function requires " + std::to_string(n) + " argument(s).",
                          kErrFunctionArgs);
        }
    }

    // Searches from the innermost table outwards, so an inner column hides an outer one of the
    // same name. A match further out makes the subquery correlated through the outer alias.
    Gen column(const ColumnRef& ref, const Ctx& ctx) {
        for (const Scope* s = ctx.scope; s; s = s->outer) {
            if (const ColumnInfo* c = s->table.find(ref.name)) {
                Gen g;
                g.sql = s->alias + "." + Quoted(c->name);
                g.type = c->type;
                g.isColumn = true;
                // Recorded only for the query's own table, because an outer column is fixed while
                // the inner query runs and may stand beside an aggregate.
                if (s == ctx.ownScope && !ctx.insideAggregate) g.bareColumn = ref.name;
                return g;
            }
        }
        throw InvalidColumnError(ref.name);
    }

    Gen call(const FunctionCall& f, const Ctx& ctx) {
        if (f.name == "RIGHT") {
            RequireArgs(f, 2);
            Gen x = expr(*f.args[0], ctx), n = expr(*f.args[1], ctx);
            Gen g = Merge("tsql_right(" + x.sql + ", " + n.sql + ")", SqlType::Text, {&x, &n});
            // Keeps the bare arguments so that a CAST around this RIGHT can pass them to
            // tsql_int_right and skip the intermediate text.
            g.rightArgs = x.sql + ", " + n.sql;
            g.literalLength = n.isIntLiteral;
            // RIGHT(ISNULL(RIGHT(c, LEN(c) - k), literal), literal): the XJ form, one step.
            if (x.tail && x.tail->fallback && n.isIntLiteral)
                g.rightArgs =
                    x.tail->column + ", " + n.sql + ", " + std::to_string(x.tail->drop) + ", " + *x.tail->fallback;
            // Holds only when both places name the same column: RIGHT(id, LEN(id) - 2) gives the
            // tail t0."id" with drop 2, while a LEN of another column gives none.
            if (x.isColumn && n.lengthMinus && n.lengthMinus->column == x.sql) g.tail = n.lengthMinus;
            return g;
        }
        if (f.name == "LEN") {
            RequireArgs(f, 1);
            Gen x = expr(*f.args[0], ctx);
            Gen g = Merge("tsql_len(" + x.sql + ")", SqlType::Int, {&x});
            g.isLength = true;
            if (x.isColumn) g.lengthOf = x.sql;
            return g;
        }
        if (f.name == "ISNULL") {
            RequireArgs(f, 2);
            Gen a = expr(*f.args[0], ctx);
            Gen b = expr(*f.args[1], ctx);
            // The replacement takes the type of the checked value.
            const SqlType type = a.isNull ? b.type : a.type;
            // With a text column, ISNULL(name, 0) binds the replacement as "0", so both branches
            // have one type.
            if (!a.isNull) b = Convert(std::move(b), type);
            Gen g = Merge("ifnull(" + a.sql + ", " + b.sql + ")", type, {&a, &b});
            g.isNull = a.isNull && b.isNull;
            g.isConstant = a.isConstant && b.isConstant;
            // ifnull evaluates its second argument only when needed, whereas a folded function
            // gets it evaluated for every row. So only a constant or NULL, which cannot fail, is
            // taken over.
            if (a.tail && !a.tail->fallback && (b.isConstant || b.isNull)) {
                g.tail = a.tail;
                g.tail->fallback = b.sql;
            }
            return g;
        }
        if (f.name == "MAX") {
            RequireArgs(f, 1);
            // The code comes from the clause being translated: condition sets 147 and update sets
            // 157 for its SET list.
            if (ctx.aggregateError == 147)
                throw DbError(
                    "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in "
                    "a HAVING clause or a select list, and the column being aggregated is an outer reference.",
                    147);
            if (ctx.aggregateError == 157)
                throw DbError("An aggregate may not appear in the set list of an UPDATE statement.", 157);
            // A copy, so that the flag covers the argument only and columns after the MAX are
            // again recorded as bare.
            Ctx inner = ctx;
            inner.insideAggregate = true;
            Gen x = expr(*f.args[0], inner);
            if (x.hasAggregate || x.hasSubquery)
                throw DbError(
                    "Cannot perform an aggregate function on an expression containing an aggregate or a "
                    "subquery.",
                    130);
            // CAST(RIGHT(ISNULL(RIGHT(id, LEN(id) - 2), '0'), 4) AS int) arrives here with the
            // arguments t0."id", 4, 2, ?1 and becomes one tsql_max_int_right call. Any other text
            // argument gets the collation, so that the largest value is found without regard to
            // case.
            Gen g = x.intRightArgs
                        ? Merge("tsql_max_int_right(" + *x.intRightArgs + ")", x.type, {&x})
                        : Merge("max(" + x.sql + (x.type == SqlType::Text ? kCollate : "") + ")", x.type, {&x});
            // Set by hand: Merge takes flags from the parts, and the argument was just checked to
            // hold no aggregate.
            g.hasAggregate = true;
            return g;
        }
        throw UnsupportedError("the function " + f.name + "()");
    }

    // Dispatches on the node type at compile time; the last branch takes what remains, the
    // subquery. Operands are translated before the node itself, so its checks can rely on their
    // types.
    Gen expr(const Expr& e, const Ctx& ctx) {
        return std::visit(
            [&](const auto& node) -> Gen {
                using T = std::decay_t<decltype(node)>;
                if constexpr (std::is_same_v<T, IntLiteral>) {
                    Gen g;
                    g.sql = std::to_string(node.value);
                    g.type = SqlType::Int;
                    g.isIntLiteral = true;
                    g.isConstant = true;
                    g.literal = node.value;
                    return g;
                } else if constexpr (std::is_same_v<T, TextLiteral>) {
                    Gen g;
                    // The text is bound and never becomes part of the SQL, so quotes in it need no
                    // escaping.
                    g.sql = textParameter(node.value);
                    g.type = SqlType::Text;
                    g.isConstant = true;
                    return g;
                } else if constexpr (std::is_same_v<T, NullLiteral>) {
                    Gen g;
                    g.sql = "NULL";
                    g.isNull = true;
                    g.isConstant = true;
                    return g;
                } else if constexpr (std::is_same_v<T, ColumnRef>) {
                    return column(node, ctx);
                } else if constexpr (std::is_same_v<T, FunctionCall>) {
                    return call(node, ctx);
                } else if constexpr (std::is_same_v<T, CastToInt>) {
                    Gen x = expr(*node.operand, ctx);
                    // Uses the arguments that RIGHT kept and drops the tsql_right call. An ISNULL
                    // directly under the CAST carries no rightArgs, so that case takes the plain
                    // tsql_int below.
                    if (x.rightArgs) {
                        Gen g = Merge("tsql_int_right(" + *x.rightArgs + ")", SqlType::Int, {&x});
                        // Passed on to MAX only when the length is a literal, and so the same for
                        // every row of the group.
                        if (x.literalLength) g.intRightArgs = x.rightArgs;
                        return g;
                    }
                    return Merge("tsql_int(" + x.sql + ")", SqlType::Int, {&x});
                } else if constexpr (std::is_same_v<T, Negate>) {
                    // -5 becomes (-5) but is not marked as an integer literal, so the forms that
                    // require one, such as the folded RIGHT, do not apply to it.
                    if (const auto* lit = std::get_if<IntLiteral>(&node.operand->node)) {
                        Gen g;
                        g.sql = "(" + std::to_string(-lit->value) + ")";
                        g.type = SqlType::Int;
                        return g;
                    }
                    Gen x = expr(*node.operand, ctx);
                    if (x.type == SqlType::Text)
                        throw DbError("Operand data type varchar is invalid for minus operator.", 8117);
                    return Merge("tsql_neg(" + x.sql + ")", x.type, {&x});
                } else if constexpr (std::is_same_v<T, Binary>) {
                    Gen a = expr(*node.left, ctx), b = expr(*node.right, ctx);
                    // Both sides must be text for + to join them. With a number on one side, as in
                    // '5' + 1, it is an addition.
                    const bool texts = a.type == SqlType::Text && b.type == SqlType::Text;
                    if (node.op == '+' && texts)  // concatenation; NULL when either side is
                        return Merge("(" + a.sql + " || " + b.sql + ")", SqlType::Text, {&a, &b});
                    if (node.op == '-' && texts)
                        throw DbError("The data types varchar and varchar are incompatible in the subtract operator.",
                                      402);
                    // A length minus a literal int stays inside the int range: SQLite's own
                    // subtraction gives SQL Server's result, NULL included.
                    if (node.op == '-' && a.isLength && b.isIntLiteral && b.literal >= 0 && b.literal <= 2147483647) {
                        // A length is at least 0, so the lowest result is 0 - 2147483647 =
                        // -2147483647, still an int. LEN(id) - 2 becomes (tsql_len(t0."id") - 2).
                        Gen g = Merge("(" + a.sql + " - " + b.sql + ")", SqlType::Int, {&a, &b});
                        if (a.lengthOf) g.lengthMinus = Tail{*a.lengthOf, b.literal, std::nullopt};
                        return g;
                    }
                    // The rest goes through functions, because SQLite's own operators compute in
                    // 64 bits and know no int limit.
                    const char* fn = node.op == '+' ? "tsql_add(" : "tsql_sub(";
                    return Merge(fn + a.sql + ", " + b.sql + ")", NumericType(a, b), {&a, &b});
                } else {
                    return subquery(*node.select, ctx);
                }
            },
            e.node);
    }

    // Accepts only what yields at most one row: a query without FROM, or one whose single item
    // holds an aggregate. SQLite itself would quietly take the first row of a longer result.
    Gen subquery(const SelectStmt& s, const Ctx& ctx) {
        if (s.star || s.items.size() != 1)
            throw DbError(
                "Only one expression can be specified in the select list when the subquery is not "
                "introduced with EXISTS.",
                116);
        SelectGen sel = select(s, ctx.scope, nullptr);
        if (s.from && !sel.items[0].hasAggregate)
            throw UnsupportedError(
                "a subquery that can return more than one row; only one aggregate value such as "
                "(SELECT MAX(...) FROM ...) can stand in an expression");
        // Built afresh rather than merged: aggregates and bare columns inside belong to the inner
        // query and must not count for the outer one.
        Gen g;
        g.sql = "(" + sel.sql + ")";
        g.type = sel.items[0].type;
        g.hasSubquery = true;
        return g;
    }

    // Returns the clause with its leading space, or an empty string when there are no conditions,
    // so callers simply append it.
    std::string condition(const std::vector<Equality>& where, const Ctx& base) {
        Ctx ctx = base;
        ctx.aggregateError = 147;
        std::string sql;
        for (const Equality& eq : where) {
            Gen l = expr(*eq.left, ctx), r = expr(*eq.right, ctx);
            // SQL Server turns the text side into a number when the other is one.
            if (l.type == SqlType::Text && r.type == SqlType::Int) l = Convert(std::move(l), SqlType::Int);
            // At most one of the two conversions runs, as each needs text on one side and an int
            // on the other.
            if (r.type == SqlType::Text && l.type == SqlType::Int) r = Convert(std::move(r), SqlType::Int);
            const bool text = l.type == SqlType::Text || r.type == SqlType::Text;
            sql += sql.empty() ? " WHERE " : " AND ";
            // A collation on the right operand governs the whole comparison, so 'BOB' finds "Bob".
            sql += "(" + l.sql + ") = (" + r.sql + ")" + (text ? kCollate : "");
        }
        return sql;
    }

    // `outer` is the scope of the enclosing query, or null; `target` holds the columns an INSERT
    // fills, or null. Every part is translated before the checks, since an aggregate in ORDER BY
    // also decides whether the select list is valid.
    SelectGen select(const SelectStmt& s, const Scope* outer, const std::vector<ColumnInfo>* target) {
        SelectGen out;
        std::optional<Scope> own;
        std::string from;
        if (s.from) {
            auto [db, info] = table(*s.from);
            // The counter runs on through nested queries: the outer table is t0 and a subquery's
            // is t1, so the same table can appear in both without confusion.
            own = Scope{"t" + std::to_string(nextTable_++), std::move(info), outer};
            from = " FROM " + Quoted(db.alias) + "." + Quoted(own->table.name) + " AS " + own->alias;
        }
        // Starts without the caller's aggregateError, which is why a subquery with MAX is allowed
        // inside a WHERE or SET where a direct MAX is refused.
        Ctx ctx;
        ctx.scope = own ? &*own : outer;
        ctx.ownScope = own ? &*own : nullptr;

        if (s.star) {
            // A star needs a FROM, as `own` is read without a check. The columns count as bare, so
            // SELECT * with an aggregate in ORDER BY is refused like a written-out list.
            for (const ColumnInfo& c : own->table.columns) {
                Gen g;
                g.sql = own->alias + "." + Quoted(c.name);
                g.type = c.type;
                g.bareColumn = c.name;
                out.items.push_back(std::move(g));
                out.names.push_back(c.name);
            }
        } else {
            for (const ExprPtr& item : s.items) {
                out.items.push_back(expr(*item, ctx));
                const auto* ref = std::get_if<ColumnRef>(&item->node);
                // Only a plain column gives its name to the result, spelled as in the query;
                // computed items stay unnamed.
                out.names.push_back(ref ? ref->name : std::string());
            }
        }
        const std::string where = condition(s.where, ctx);

        std::vector<Gen> order;
        // An integer literal is written out as it is, and SQLite then reads it as the position of
        // a select item.
        for (const OrderTerm& term : s.orderBy) order.push_back(expr(*term.expr, ctx));

        bool aggregated = false;
        for (const Gen& g : out.items) aggregated |= g.hasAggregate;
        for (const Gen& g : order) aggregated |= g.hasAggregate;
        // No GROUP BY is generated, so one aggregate turns the whole query into a single row.
        // SQLite would fill a bare column from some row of its choice, so the mix has to be
        // refused here.
        if (aggregated) {
            const std::string table = own ? own->table.name : std::string();
            for (const Gen& g : out.items)
                if (!g.bareColumn.empty())
                    throw DbError("Column '" + table + "." + g.bareColumn +
                                      "' is invalid in the select list because it is not contained in either an "
                                      "aggregate function or the GROUP BY clause.",
                                  kErrNotInGroup);
            for (const Gen& g : order)
                if (!g.bareColumn.empty())
                    throw DbError("Column \"" + table + "." + g.bareColumn +
                                      "\" is invalid in the ORDER BY clause because it is not contained in either an "
                                      "aggregate function or the GROUP BY clause.",
                                  8127);
        }
        // Compares generated SQL, so it must run before the conversions for `target` below rewrite
        // the items. A literal passes because it is a position.
        if (s.distinct) {
            for (const Gen& g : order) {
                bool listed = g.isIntLiteral;
                for (const Gen& item : out.items) listed |= item.sql == g.sql;
                if (!listed)
                    throw DbError("ORDER BY items must appear in the select list if SELECT DISTINCT is specified.",
                                  145);
            }
        }

        if (target) {
            if (out.items.size() != target->size())
                throw DbError("Column name or number of supplied values does not match table definition.",
                              kErrValueCount);
            // SQLite's column types are usually mere preferences and would let an unconvertible
            // text into an integer column, so each value is converted explicitly.
            for (std::size_t i = 0; i < target->size(); ++i)
                out.items[i] = Convert(std::move(out.items[i]), (*target)[i].type);
        }

        out.sql = s.distinct ? "SELECT DISTINCT " : "SELECT ";
        for (std::size_t i = 0; i < out.items.size(); ++i) {
            const Gen& g = out.items[i];
            // With the collation on the item, DISTINCT treats 'a' and 'A' as the same value.
            out.sql += (i ? ", " : "") + g.sql + (s.distinct && g.type == SqlType::Text ? kCollate : "");
        }
        out.sql += from + where;
        for (std::size_t i = 0; i < order.size(); ++i) {
            out.sql += i ? ", " : " ORDER BY ";
            // The order terms need the collation of their own, since SQLite would otherwise sort
            // text by bytes, with 'Z' before 'a'.
            out.sql += order[i].sql + (order[i].type == SqlType::Text ? kCollate : "") +
                       (s.orderBy[i].descending ? " DESC" : "");
        }
        return out;
    }

    // The SET list and the WHERE clause see the same table but refuse an aggregate with different
    // numbers, hence two contexts.
    void update(const UpdateStmt& u) {
        auto [db, info] = table(u.target);
        Scope scope{"t" + std::to_string(nextTable_++), std::move(info), nullptr};
        Ctx ctx;
        ctx.scope = &scope;
        ctx.ownScope = &scope;
        Ctx setCtx = ctx;
        setCtx.aggregateError = 157;
        std::string sets;
        std::vector<std::string> assigned;
        for (const Assignment& a : u.assignments) {
            const ColumnInfo* c = scope.table.find(a.column);
            if (!c) throw InvalidColumnError(a.column);
            // Compares the table's own spelling of the column, so the check does not depend on how
            // the query wrote it.
            for (const std::string& done : assigned)
                if (done == c->name)
                    throw DbError("The column name '" + a.column +
                                      "' is specified more than once in the SET clause or column list of an INSERT. A "
                                      "column cannot be assigned more than one value in the same clause.",
                                  264);
            assigned.push_back(c->name);
            Gen v = Convert(expr(*a.value, setCtx), c->type);
            // The assigned column stands without the table alias, which SQLite does not accept on
            // the left of SET; columns inside the value do carry it.
            sets += (sets.empty() ? " SET " : ", ") + Quoted(c->name) + " = " + v.sql;
        }
        out_.sql = "UPDATE " + Quoted(db.alias) + "." + Quoted(scope.table.name) + " AS " + scope.alias + sets +
                   condition(u.where, ctx);
    }

    void insert(const InsertSelectStmt& ins) {
        auto [db, info] = table(ins.target);
        // The source gets no outer scope, so it cannot refer to columns of the target. Passing the
        // target's columns makes select check the number of values and convert each one.
        SelectGen sel = select(*ins.source, nullptr, &info.columns);
        std::string columns;
        // Lists the columns in the same order that select used for its conversions, so item i
        // lands in column i.
        for (const ColumnInfo& c : info.columns) columns += (columns.empty() ? "" : ", ") + Quoted(c.name);
        out_.sql = "INSERT INTO " + Quoted(db.alias) + "." + Quoted(info.name) + " (" + columns + ") " + sel.sql;
    }

    Catalog& catalog_;
    std::string current_;
    // Filled step by step by textParameter; the SQL itself is stored last.
    Translation out_;
    int nextTable_ = 0;
};

}  // namespace

// Leaves the databases it used attached in `catalog`. The SQL names them by alias, so it must run
// on the same connection while they are still attached.
Translation Translate(const Statement& statement, Catalog& catalog, const std::string& currentDatabase) {
    return Generator(catalog, currentDatabase).run(statement);
}

}  // namespace quillan::db::local
