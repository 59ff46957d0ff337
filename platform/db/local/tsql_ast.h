#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillan::db::local {

struct SelectStmt;

// A table as the statement names it: `db..table` or `table`.
struct TableName {
    std::optional<std::string> database;  // absent: the current database
    std::string table;
    std::string written;  // as the statement wrote it, for "Invalid object name"
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct IntLiteral {
    std::int64_t value;
};
struct TextLiteral {
    std::string value;
};
struct NullLiteral {};
struct ColumnRef {
    std::string name;
};
struct FunctionCall {
    std::string name;  // upper-cased
    std::vector<ExprPtr> args;
};
struct CastToInt {
    ExprPtr operand;
};
struct Negate {
    ExprPtr operand;
};
struct Binary {
    char op;  // '+' or '-'
    ExprPtr left, right;
};
struct Subquery {
    std::unique_ptr<SelectStmt> select;
};

struct Expr {
    std::variant<IntLiteral, TextLiteral, NullLiteral, ColumnRef, FunctionCall, CastToInt, Negate, Binary, Subquery>
        node;
    std::size_t offset = 0;  // where it starts in the statement
};

// `left = right`; a WHERE clause is the AND of these.
struct Equality {
    ExprPtr left, right;
};

struct OrderTerm {
    ExprPtr expr;
    bool descending = false;
};

struct SelectStmt {
    bool distinct = false;
    bool star = false;  // SELECT *
    std::vector<ExprPtr> items;
    std::optional<TableName> from;
    std::vector<Equality> where;
    std::vector<OrderTerm> orderBy;
};

struct Assignment {
    std::string column;
    ExprPtr value;
};

struct UpdateStmt {
    TableName target;
    std::vector<Assignment> assignments;
    std::vector<Equality> where;
};

struct InsertSelectStmt {
    TableName target;
    std::unique_ptr<SelectStmt> source;
};

using Statement = std::variant<SelectStmt, UpdateStmt, InsertSelectStmt>;

}  // namespace quillan::db::local
