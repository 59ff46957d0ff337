/*
 * Converts text between UTF-8 and UTF-16, strictly one way: Utf8ToUtf16 throws at the first bad
 * byte, while Utf16ToUtf8 substitutes.
 */
#include "platform/db/odbc/wide_string.h"

#include <cstdint>

#include "platform/db/db_error.h"
#include "platform/text/unicode.h"

namespace quillan::db::odbc {
namespace {

[[noreturn]] void invalidUtf8(size_t offset) {
    throw DbError("The text is not valid UTF-8 (byte " + std::to_string(offset + 1) + ").");
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // UTF-16 needs no more units than UTF-8 needs bytes, so this covers the whole text.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        if (!text::DecodeUtf8(text, i, cp)) invalidUtf8(i);
        text::AppendUtf16(out, cp);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) { return text::Utf16ToUtf8(text); }

}  // namespace quillan::db::odbc
