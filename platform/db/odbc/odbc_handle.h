#pragma once

#include <utility>

#include "platform/db/odbc/odbc_api.h"

namespace quillan::db::odbc {

// Owns one ODBC handle and frees it on every path.
class OdbcHandle {
public:
    // Allocates a handle of `type` under `parent` (SQL_NULL_HANDLE for an
    // environment); throws DbError with the parent's diagnostics on failure.
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle() { reset(); }

    OdbcHandle(OdbcHandle&& other) noexcept : type_(other.type_), handle_(std::exchange(other.handle_, SQLHANDLE{})) {}
    OdbcHandle& operator=(OdbcHandle&& other) noexcept {
        if (this != &other) {
            reset();
            type_ = other.type_;
            handle_ = std::exchange(other.handle_, SQLHANDLE{});
        }
        return *this;
    }
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }

private:
    void reset() {
        if (handle_ != SQLHANDLE{}) SQLFreeHandle(type_, handle_);
        handle_ = SQLHANDLE{};
    }

    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQLHANDLE{};
};

}  // namespace quillan::db::odbc
