#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 and UTF-16 for the layers that meet other encodings (ODBC's wide
// functions, Wine's registry file). Texts inside the program are UTF-8.
namespace quillan::text {

void AppendUtf8(std::string& out, char32_t codePoint);
void AppendUtf16(std::u16string& out, char32_t codePoint);

// Reads the UTF-8 sequence at text[pos] into codePoint and moves pos past it.
// Returns false, leaving pos as it was, for a sequence that is not valid UTF-8
// (cut short, overlong, a surrogate or past U+10FFFF).
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& codePoint);

// The byte position `count` characters after `pos`, or before it when `count` is negative,
// stopping at either end of the text. A character starts at every byte that is not a UTF-8
// continuation byte (10xxxxxx), so a stray byte counts as one character and no step ever
// lands inside a sequence. `pos` is a character start or the end of the text.
std::size_t StepUtf8(std::string_view text, std::size_t pos, std::int64_t count);

// A lone surrogate, which no UTF-8 text can hold, becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace quillan::text
