#pragma once

// The three registry calls the tool needs, in the shape of the Win32 ANSI API.
// On Windows they call the system; elsewhere they read the registry that Wine
// keeps for Windows programs ($WINEPREFIX/system.reg, or ~/.wine/system.reg).
// Key and value names and string data pass as UTF-8 where Windows uses the
// ANSI code page (on Windows they are converted from and to that code page, so
// sizes are those of the UTF-8 text). Include this before <windows.h>: the
// names here are macros there.

#include <cstdint>
#include <functional>
#include <string_view>

namespace quillan::registry {

using LONG = std::int32_t;
using DWORD = std::uint32_t;
using BYTE = unsigned char;
using REGSAM = DWORD;

struct KeyHandle;
using HKEY = KeyHandle*;

namespace detail {
// Win32 writes the predefined roots as (HKEY)(ULONG_PTR)(LONG)0x8000000N: sign-extended.
inline HKEY PredefinedKey(std::uint32_t code) {
    return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(static_cast<LONG>(code))));
}
}  // namespace detail

inline const HKEY HKEY_CLASSES_ROOT = detail::PredefinedKey(0x80000000u);
inline const HKEY HKEY_CURRENT_USER = detail::PredefinedKey(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = detail::PredefinedKey(0x80000002u);
inline const HKEY HKEY_USERS = detail::PredefinedKey(0x80000003u);

// Return codes (winerror.h values).
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Opens `subKey` below `root` (a predefined root or an open key). Key names
// compare case-insensitively. On success *result holds a key to close with RegCloseKey.
// Below HKEY_LOCAL_MACHINE, with neither KEY_WOW64_32KEY nor KEY_WOW64_64KEY in
// `access`, the key is looked for in the 32-bit view first (where 32-bit
// installers write; Wow6432Node in a 64-bit Wine prefix), then in the native
// view; with one of them, in that view only.
LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, REGSAM access, HKEY* result);

// Reads one value. `reserved` must be null. With `data` null, reports the size
// only. String data come with their terminating NUL as stored. A buffer that is
// too small gives ERROR_MORE_DATA and the size needed; a missing value gives
// ERROR_FILE_NOT_FOUND and leaves the buffer as it was.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);

LONG RegCloseKey(HKEY key);

// For tests and tracing: sees every RegOpenKeyExA call (root and sub-key as
// given) before it runs. An empty function removes the observer.
using OpenKeyObserver = std::function<void(HKEY root, std::string_view subKey)>;
void SetOpenKeyObserver(OpenKeyObserver observer);

// How many keys opened through this layer are not closed yet.
int OpenKeyCount();

}  // namespace quillan::registry
