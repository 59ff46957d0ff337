#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

// Wine keeps the registry of its Windows programs in text files (system.reg for
// HKEY_LOCAL_MACHINE). This reads them as Wine writes them:
//   [Software\\Vendor\\Key] 1700000000      a key; backslashes doubled
//   "Name"="text"  @="default"              REG_SZ with \\ \" \n \r \t \0 \xHHHH escapes
//   "Name"=str(2):"..."  str(7):"a\0b\0"     expandable and multi-string text
//   "Name"=hex:01,02,\                       REG_BINARY, continued on the next line
//     03   "Name"=hex(7):61,00,00,00         any type as bytes
//   "Name"=dword:0000002a                    REG_DWORD
// Lines it cannot read are skipped; nothing here throws on bad input.
namespace quillan::registry::wine {

struct StoredValue {
    std::string name;  // UTF-8; "" is the default value
    DWORD type = REG_NONE;
    std::vector<BYTE> data;  // as Windows stores it: strings in UTF-16LE
};

struct KeyContents {
    bool exists = false;
    std::vector<StoredValue> values;
};

// Looks up the key `keyPath` (UTF-8, components separated by backslashes,
// relative to the file's root) in the text of a registry file. A key exists
// when it or one of its sub-keys has a section. Names compare case-insensitively.
KeyContents FindKey(std::string_view fileText, std::string_view keyPath);

// The value named `name` (case-insensitive), or nullptr.
const StoredValue* FindValue(const KeyContents& key, std::string_view name);

// UTF-16LE bytes as UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is dropped.
std::string Utf16LeToUtf8(const BYTE* data, std::size_t size);

// A key path with empty components dropped ("A\\\\B\\" -> "A\\B").
std::string NormalizeKeyPath(std::string_view path);

bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace quillan::registry::wine
