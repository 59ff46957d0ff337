#pragma once

#include <cstddef>
#include <optional>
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

// Whether the file is the registry of a 64-bit prefix: Wine writes "#arch=win32"
// or "#arch=win64" in its header; a file that says neither counts as 64-bit.
bool Is64BitPrefix(std::string_view fileText);

// Where a 32-bit program's view puts `keyPath` (normalised, below
// HKEY_LOCAL_MACHINE) in a 64-bit prefix: Software\X is Software\Wow6432Node\X.
// None for keys outside Software and for paths that name Wow6432Node themselves.
std::optional<std::string> Wow64Path(std::string_view keyPath);

}  // namespace quillan::registry::wine
