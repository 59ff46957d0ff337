#pragma once

// Registry values written with Wine's `reg add` into a 64-bit prefix, in the
// 32-bit view (where the ERP's 32-bit installer writes) or in the 64-bit one,
// and what the registry calls must read back with a 128-byte buffer. Windows
// reads them through the system's API, Linux through the prefix's system.reg:
// both must read exactly what the table says.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace quillan::regcases {

namespace reg = quillan::registry;
using namespace std::string_literals;

// Below HKEY_LOCAL_MACHINE.
inline const std::string kRoot = "Software\\QuillanRegCases";

enum class View { Bits32, Bits64 };

struct Written {
    std::string key;  // below kRoot
    std::string name;
    std::string data;  // UTF-8, as typed
    View view;
};

inline const std::vector<Written>& WrittenValues() {
    static const std::vector<Written> values = {
        {"Values", "Plain", "KorvelERP X9.90", View::Bits32},
        {"Values", "Empty", "", View::Bits32},
        {"Values", "Blanks", "   ", View::Bits32},
        {"Values", "Long127", std::string(127, 'x'), View::Bits32},
        {"Values", "Long128", std::string(128, 'x'), View::Bits32},
        {"Values", "Long200", std::string(200, 'x'), View::Bits32},
        {"Values", "Chinese", "中文版 X9.90", View::Bits32},
        // 101 bytes in the code page 936, 151 in UTF-8.
        {"Values", "ChineseLong",
         [] {
             std::string s;
             for (int i = 0; i < 50; ++i) s += "版";
             return s;
         }(),
         View::Bits32},
        {"中文键", "DisplayName", "键名也是中文", View::Bits32},
        // What a name outside the code page would turn into, were it replaced.
        {"?", "Where", "question mark", View::Bits32},
        {"??", "Where", "question marks", View::Bits32},
        {"Both", "Where", "32-bit view", View::Bits32},
        {"Both", "Where", "64-bit view", View::Bits64},
        {"Native", "Where", "64-bit view only", View::Bits64},
        {"Wow", "Where", "32-bit view only", View::Bits32},
    };
    return values;
}

// The arguments of `reg` that write one value.
inline std::vector<std::string> RegAddArguments(const Written& w) {
    return {"add", "HKLM\\" + kRoot + "\\" + w.key,
            "/v",  w.name,
            "/t",  "REG_SZ",
            "/d",  w.data,
            "/f",  w.view == View::Bits32 ? "/reg:32" : "/reg:64"};
}

struct Read {
    reg::LONG openRc = -1;
    reg::LONG queryRc = -1;
    reg::DWORD type = 0;
    reg::DWORD size = 0;
    std::string data;  // the bytes delivered, when the query succeeded
    bool operator==(const Read&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Read& r) {
    os << "open " << r.openRc << ", query " << r.queryRc << ", type " << r.type << ", size " << r.size << ", data \"";
    for (unsigned char c : r.data) {
        if (c >= 0x20 && c < 0x7F) {
            os << c;
        } else {
            static const char* hex = "0123456789abcdef";
            os << "\\x" << hex[c >> 4] << hex[c & 15];
        }
    }
    return os << "\"";
}

struct Case {
    const char* what;
    std::string key;
    std::string name;
    reg::REGSAM view;  // 0: as the tool opens keys
    Read expected;
};

inline Read Found(std::string data) {
    const auto size = static_cast<reg::DWORD>(data.size());
    return {reg::ERROR_SUCCESS, reg::ERROR_SUCCESS, reg::REG_SZ, size, std::move(data)};
}
inline Read TooLong(reg::DWORD size) { return {reg::ERROR_SUCCESS, reg::ERROR_MORE_DATA, reg::REG_SZ, size, ""}; }
inline Read NoValue() { return {reg::ERROR_SUCCESS, reg::ERROR_FILE_NOT_FOUND, 0, 128, ""}; }
inline Read NoKey() { return {reg::ERROR_FILE_NOT_FOUND, -1, 0, 0, ""}; }

inline const std::vector<Case>& Cases() {
    using reg::KEY_WOW64_32KEY;
    using reg::KEY_WOW64_64KEY;
    static const std::vector<Case> cases = {
        {"plain text with its NUL", "Values", "Plain", 0, Found("KorvelERP X9.90\0"s)},
        {"empty text", "Values", "Empty", 0, Found("\0"s)},
        {"blanks kept", "Values", "Blanks", 0, Found("   \0"s)},
        {"127 characters fill the buffer", "Values", "Long127", 0, Found(std::string(127, 'x') + '\0')},
        {"128 characters are one too many", "Values", "Long128", 0, TooLong(129)},
        {"200 characters", "Values", "Long200", 0, TooLong(201)},
        {"Chinese text arrives as UTF-8", "Values", "Chinese", 0, Found("中文版 X9.90\0"s)},
        {"sizes are those of the UTF-8 text", "Values", "ChineseLong", 0, TooLong(151)},
        {"Chinese key name", "中文键", "DisplayName", 0, Found("键名也是中文\0"s)},
        {"missing value", "Values", "Nothing", 0, NoValue()},
        {"missing key", "NoSuchKey", "Where", 0, NoKey()},
        {"a key name outside the code page opens no other key", "😀", "Where", 0, NoKey()},
        {"both views: the 32-bit one first", "Both", "Where", 0, Found("32-bit view\0"s)},
        {"both views: 32-bit asked for", "Both", "Where", KEY_WOW64_32KEY, Found("32-bit view\0"s)},
        {"both views: 64-bit asked for", "Both", "Where", KEY_WOW64_64KEY, Found("64-bit view\0"s)},
        {"64-bit view only: found after the 32-bit one", "Native", "Where", 0, Found("64-bit view only\0"s)},
        {"64-bit view only: not in the 32-bit view", "Native", "Where", KEY_WOW64_32KEY, NoKey()},
        {"64-bit view only: 64-bit asked for", "Native", "Where", KEY_WOW64_64KEY, Found("64-bit view only\0"s)},
        {"32-bit view only", "Wow", "Where", 0, Found("32-bit view only\0"s)},
        {"32-bit view only: 32-bit asked for", "Wow", "Where", KEY_WOW64_32KEY, Found("32-bit view only\0"s)},
        {"32-bit view only: not in the 64-bit view", "Wow", "Where", KEY_WOW64_64KEY, NoKey()},
    };
    return cases;
}

// Reads a case as the installed-edition check does: a 128-byte buffer of blanks.
inline Read ReadBack(const Case& c) {
    Read r;
    reg::HKEY key = nullptr;
    const std::string path = kRoot + "\\" + c.key;
    r.openRc = reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, path.c_str(), 0, reg::KEY_QUERY_VALUE | c.view, &key);
    if (r.openRc != reg::ERROR_SUCCESS) return r;
    std::array<reg::BYTE, 128> buffer;
    buffer.fill(' ');
    r.size = static_cast<reg::DWORD>(buffer.size());
    r.queryRc = reg::RegQueryValueExA(key, c.name.c_str(), nullptr, &r.type, buffer.data(), &r.size);
    if (r.queryRc == reg::ERROR_SUCCESS) r.data.assign(reinterpret_cast<const char*>(buffer.data()), r.size);
    reg::RegCloseKey(key);
    return r;
}

// Reads every case and holds it to the table; no key is left open.
inline void ExpectEveryCase() {
    const int openAtStart = reg::OpenKeyCount();
    for (const auto& c : Cases()) EXPECT_EQ(ReadBack(c), c.expected) << c.what;
    EXPECT_EQ(reg::OpenKeyCount(), openAtStart);
}

}  // namespace quillan::regcases
