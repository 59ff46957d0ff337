#pragma once

#include <string>
#include <string_view>

namespace quillan::db::odbc {

// The ODBC wide functions take UTF-16 (SQLWCHAR is two bytes on unixODBC and on
// Windows); texts in the program are UTF-8.

// Throws DbError when `text` is not valid UTF-8, so that no statement is sent
// with a character silently replaced.
std::u16string Utf8ToUtf16(std::string_view text);

// A lone surrogate (which no UTF-8 text can hold) becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace quillan::db::odbc
