#include <optional>

#include "platform/registry/wine_reg_format.h"
#include "platform/text/unicode.h"

namespace quillan::registry::wine {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

// Also drops '\r', so files with CRLF line ends read the same and a continuation backslash is
// really the last character.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

using text::AppendUtf16;
using text::AppendUtf8;

// One UTF-8 sequence at s[pos]; an invalid one gives U+FFFD and consumes a byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
    char32_t cp;
    if (text::DecodeUtf8(s, pos, cp)) return cp;
    // Stepping over the bad byte keeps the loop in DecodeEscaped moving.
    ++pos;
    return 0xFFFD;
}

// Reads escaped text up to an unescaped `terminator`; `pos` starts after the
// opening quote or bracket and ends after the terminator. Fails when the
// terminator never comes.
std::optional<std::u16string> DecodeEscaped(std::string_view s, std::size_t& pos, char terminator) {
    // Collected as UTF-16 because \x escapes give single UTF-16 units: a pair such as \xd83d\xde00
    // only becomes one character once both halves stand side by side.
    std::u16string out;
    while (pos < s.size()) {
        const char c = s[pos];
        if (c == terminator) {
            ++pos;
            return out;
        }
        if (c != '\\') {
            AppendUtf16(out, DecodeUtf8(s, pos));
            continue;
        }
        // A backslash as the very last character escapes nothing, so the text counts as
        // unterminated.
        if (++pos >= s.size()) return std::nullopt;
        const char e = s[pos++];
        switch (e) {
            case 'a':
                out += u'\a';
                break;
            case 'b':
                out += u'\b';
                break;
            case 'e':
                out += char16_t{27};
                break;
            case 'f':
                out += u'\f';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 'v':
                out += u'\v';
                break;
            case 'x': {
                unsigned value = 0;
                int digits = 0;
                // Takes four digits at most, so \x00e9a is U+00E9 followed by the letter 'a'. With
                // no digit at all the escape yields a plain 'x'.
                while (digits < 4 && pos < s.size() && HexDigit(s[pos]) >= 0) {
                    value = value * 16 + static_cast<unsigned>(HexDigit(s[pos++]));
                    ++digits;
                }
                out += digits ? static_cast<char16_t>(value) : u'x';
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned value = static_cast<unsigned>(e - '0');
                    // The first octal digit is already in `e`, hence the count from 1; \101 gives
                    // 1*64 + 0*8 + 1 = 65, 'A'.
                    for (int digits = 1; digits < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++digits)
                        value = value * 8 + static_cast<unsigned>(s[pos++] - '0');
                    out += static_cast<char16_t>(value);
                } else {
                    // \\, \", \] and any other character stand for themselves.
                    --pos;
                    // Decodes again from the character after the backslash, since `e` may be just
                    // the first byte of a longer UTF-8 sequence.
                    AppendUtf16(out, DecodeUtf8(s, pos));
                }
        }
    }
    return std::nullopt;
}

// Goes through little-endian bytes so that surrogate pairs are joined in one place, Utf16LeToUtf8.
std::string ToUtf8(const std::u16string& text) {
    std::vector<BYTE> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t u : text) {
        bytes.push_back(static_cast<BYTE>(u & 0xFF));
        bytes.push_back(static_cast<BYTE>(u >> 8));
    }
    return Utf16LeToUtf8(bytes.data(), bytes.size());
}

// Gives string data the form of a stored registry string: little-endian UTF-16 with a two-byte
// terminator. "ab" becomes 61 00 62 00 00 00.
std::vector<BYTE> StoredString(const std::u16string& text) {
    std::vector<BYTE> bytes;
    bytes.reserve(text.size() * 2 + 2);
    for (char16_t u : text) {
        bytes.push_back(static_cast<BYTE>(u & 0xFF));
        bytes.push_back(static_cast<BYTE>(u >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

// A hexadecimal number of 1 to `maxDigits` digits at s[pos].
std::optional<DWORD> ReadHexNumber(std::string_view s, std::size_t& pos, int maxDigits) {
    DWORD value = 0;
    int digits = 0;
    while (pos < s.size() && HexDigit(s[pos]) >= 0) {
        // Too many digits fail instead of being cut off. With the callers' limit of 8, the value
        // also cannot overflow a DWORD.
        if (++digits > maxDigits) return std::nullopt;
        value = value * 16 + static_cast<DWORD>(HexDigit(s[pos++]));
    }
    if (digits == 0) return std::nullopt;
    return value;
}

// "01,02, 3f," -> bytes; blanks around the items and a trailing comma are allowed.
std::optional<std::vector<BYTE>> ReadHexList(std::string_view s) {
    std::vector<BYTE> bytes;
    std::size_t pos = 0;
    while (true) {
        while (pos < s.size() && IsBlank(s[pos])) ++pos;
        // Reached at once for an empty list, which is valid and gives no bytes, and after a
        // trailing comma.
        if (pos >= s.size()) return bytes;
        // Fails when no digit stands here, so "01,,02" is refused, as is an item of three digits.
        auto byte = ReadHexNumber(s, pos, 2);
        if (!byte) return std::nullopt;
        bytes.push_back(static_cast<BYTE>(*byte));
        while (pos < s.size() && IsBlank(s[pos])) ++pos;
        if (pos >= s.size()) return bytes;
        if (s[pos] != ',') return std::nullopt;
        ++pos;
    }
}

bool OnlyBlanksFrom(std::string_view s, std::size_t pos) { return TrimLeft(s.substr(pos)).empty(); }

// The data part of a value line, after '='.
std::optional<StoredValue> ReadData(std::string_view s) {
    StoredValue value;
    std::size_t pos = 0;
    if (!s.empty() && s[0] == '"') {
        pos = 1;
        auto text = DecodeEscaped(s, pos, '"');
        if (!text || !OnlyBlanksFrom(s, pos)) return std::nullopt;
        value.type = REG_SZ;
        value.data = StoredString(*text);
        return value;
    }
    if (StartsWithNoCase(s, "str(")) {
        pos = 4;
        auto type = ReadHexNumber(s, pos, 8);
        // After the type must come exactly ):" so that `pos` can then move past the opening quote.
        // For str(2):"x" the type is 2 and the text starts at index 8.
        if (!type || s.substr(pos, 3) != "):\"") return std::nullopt;
        pos += 3;
        auto text = DecodeEscaped(s, pos, '"');
        if (!text || !OnlyBlanksFrom(s, pos)) return std::nullopt;
        value.type = *type;
        value.data = StoredString(*text);
        return value;
    }
    if (StartsWithNoCase(s, "hex:") || StartsWithNoCase(s, "hex(")) {
        value.type = REG_BINARY;
        pos = 3;
        // Both accepted prefixes are four characters long, so s[3] exists and is either ':' or
        // '('. Plain hex: keeps REG_BINARY; hex(7): sets type 7.
        if (s[pos] == '(') {
            ++pos;
            auto type = ReadHexNumber(s, pos, 8);
            if (!type || pos >= s.size() || s[pos] != ')') return std::nullopt;
            ++pos;
            value.type = *type;
        }
        if (pos >= s.size() || s[pos] != ':') return std::nullopt;
        auto bytes = ReadHexList(s.substr(pos + 1));
        if (!bytes) return std::nullopt;
        value.data = std::move(*bytes);
        return value;
    }
    if (StartsWithNoCase(s, "dword:")) {
        pos = 6;
        auto number = ReadHexNumber(s, pos, 8);
        if (!number || !OnlyBlanksFrom(s, pos)) return std::nullopt;
        value.type = REG_DWORD;
        // Lowest byte first, as a DWORD lies in memory on Windows: dword:0000002a is stored as 2a
        // 00 00 00.
        for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<BYTE>((*number >> (8 * i)) & 0xFF));
        return value;
    }
    return std::nullopt;
}

// A whole value line: "Name"=data or @=data.
std::optional<StoredValue> ReadValueLine(std::string_view line) {
    std::size_t pos = 0;
    std::string name;
    // Needs a non-empty line that starts with '@' or a quote, which FindKey has checked. '@'
    // leaves the name empty, and the empty name is how the key's default value is looked up.
    if (line[0] == '@') {
        pos = 1;
    } else {
        pos = 1;
        auto decoded = DecodeEscaped(line, pos, '"');
        if (!decoded) return std::nullopt;
        name = ToUtf8(*decoded);
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') return std::nullopt;
    auto value = ReadData(TrimLeft(line.substr(pos + 1)));
    if (!value) return std::nullopt;
    value->name = std::move(name);
    return value;
}

bool IsHexValueLine(std::string_view line) {
    // A quote after "=hex" means the match lies inside quoted text, as in "a"="b=hex", whose end
    // must not be taken for a continuation.
    const auto eq = line.find("=hex");
    return eq != std::string_view::npos && line.find('"', eq) == std::string_view::npos;
}

}  // namespace

// Folds ASCII letters only; other characters must match byte for byte.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

std::string NormalizeKeyPath(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            if (!out.empty()) out += '\\';
            out.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

std::string Utf16LeToUtf8(const BYTE* data, std::size_t size) {
    std::string out;
    // An odd last byte is ignored: 5 bytes give 2 units.
    const std::size_t units = size / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char16_t low = static_cast<char16_t>(data[2 * i + 2] | (data[2 * i + 3] << 8));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i
                // then skips the low half, which would otherwise come out as U+FFFD.
                AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : char32_t{u});
    }
    return out;
}

KeyContents FindKey(std::string_view fileText, std::string_view keyPath) {
    KeyContents result;
    const std::string target = NormalizeKeyPath(keyPath);
    // The root itself has no section to find, so it exists even when the file text is empty.
    if (target.empty()) result.exists = true;
    bool inTarget = false;

    std::size_t lineStart = 0;
    // The main loop and the joining of continued lines both advance through this one position, so
    // a continuation is not read again as a line of its own.
    auto nextLine = [&](std::string_view& line) {
        if (lineStart >= fileText.size()) return false;
        std::size_t end = fileText.find('\n', lineStart);
        if (end == std::string_view::npos) end = fileText.size();
        line = TrimRight(fileText.substr(lineStart, end - lineStart));
        lineStart = end + 1;
        return true;
    };

    std::string_view raw;
    while (nextLine(raw)) {
        const std::string_view line = TrimLeft(raw);
        if (line.empty()) continue;
        if (line[0] == '[') {
            // Cleared before decoding: values under a header that fails to decode must not be
            // added to the key before it.
            inTarget = false;
            std::size_t pos = 1;
            // Stops at the closing bracket, so whatever follows it on the line is ignored.
            // Decoding also turns the doubled backslashes of the file into single ones.
            auto decoded = DecodeEscaped(line, pos, ']');
            if (!decoded) continue;
            const std::string section = NormalizeKeyPath(ToUtf8(*decoded));
            if (EqualNoCase(section, target)) {
                inTarget = true;
                result.exists = true;
            } else if (!target.empty() && section.size() > target.size() && section[target.size()] == '\\' &&
                       EqualNoCase(std::string_view(section).substr(0, target.size()), target)) {
                // A subkey proves that its parent exists, even without a section for the parent.
                // With target Software, Software\Wine counts because index 8 is a backslash;
                // SoftwareX does not.
                result.exists = true;
            }
            continue;
        }
        if (line[0] != '"' && line[0] != '@') continue;  // comments, #time=, headers, stray text

        std::string logical(line);
        if (IsHexValueLine(line)) {
            // Joins "hex:01,02,\" and "  03" into "hex:01,02,03", for as many lines as end in a
            // backslash. If the file ends first, what was gathered is still parsed.
            while (!logical.empty() && logical.back() == '\\') {
                logical.pop_back();
                std::string_view more;
                if (!nextLine(more)) break;
                logical.append(TrimLeft(more));
            }
        }
        if (!inTarget) continue;
        auto value = ReadValueLine(logical);
        if (!value) continue;
        bool replaced = false;
        for (auto& existing : result.values) {
            if (EqualNoCase(existing.name, value->name)) {
                // The later of two equal names wins, also when the key's section appears twice, so
                // names in `values` stay unique.
                existing = std::move(*value);
                replaced = true;
                break;
            }
        }
        if (!replaced) result.values.push_back(std::move(*value));
    }
    return result;
}

bool Is64BitPrefix(std::string_view fileText) {
    std::size_t lineStart = 0;
    while (lineStart < fileText.size()) {
        std::size_t end = fileText.find('\n', lineStart);
        if (end == std::string_view::npos) end = fileText.size();
        const std::string_view line = TrimRight(TrimLeft(fileText.substr(lineStart, end - lineStart)));
        if (!line.empty() && line[0] == '[') break;  // the header ends at the first key
        if (EqualNoCase(line, "#arch=win32")) return false;
        lineStart = end + 1;
    }
    return true;
}

std::optional<std::string> Wow64Path(std::string_view keyPath) {
    const std::string path = NormalizeKeyPath(keyPath);
    const std::string_view first = std::string_view(path).substr(0, path.find('\\'));
    if (!EqualNoCase(first, "Software")) return std::nullopt;
    const std::string_view rest = first.size() < path.size() ? std::string_view(path).substr(first.size() + 1) : "";
    if (EqualNoCase(rest.substr(0, rest.find('\\')), "Wow6432Node")) return std::nullopt;
    return std::string(first) + "\\Wow6432Node" + (rest.empty() ? "" : "\\" + std::string(rest));
}

// The pointer refers into `key.values` and lasts only as long as that vector is unchanged.
const StoredValue* FindValue(const KeyContents& key, std::string_view name) {
    for (const auto& value : key.values)
        if (EqualNoCase(value.name, name)) return &value;
    return nullptr;
}

}  // namespace quillan::registry::wine
