#pragma once

// The ODBC C headers, in the order each platform needs them.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>

namespace quillan::db::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16 code units");

inline SQLWCHAR* WidePtr(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }
inline const SQLWCHAR* WidePtr(const std::u16string& s) { return reinterpret_cast<const SQLWCHAR*>(s.data()); }

// Cuts a text that came back from the driver at its first NUL: the driver
// manager reports some lengths of an ANSI driver in bytes, not characters.
inline void TrimAtNul(std::u16string& s) {
    const size_t nul = s.find(u'\0');
    if (nul != std::u16string::npos) s.resize(nul);
}

}  // namespace quillan::db::odbc
