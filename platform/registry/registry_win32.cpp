// The registry calls on Windows: the system's ANSI API, with this layer's
// bookkeeping (observer, count of open keys) around it. Names and text data
// pass as UTF-8 here and in the system's ANSI code page there.

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/registry_tracking.h"
#include "platform/text/unicode.h"

#ifdef _WIN32

namespace quillan::registry {
namespace {
// Written before <windows.h>, whose macros carry these names.
bool IsPredefined(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}
constexpr REGSAM kViews = KEY_WOW64_32KEY | KEY_WOW64_64KEY;
constexpr REGSAM kView32 = KEY_WOW64_32KEY;
constexpr LONG kNotFound = ERROR_FILE_NOT_FOUND;
constexpr LONG kMoreData = ERROR_MORE_DATA;
constexpr LONG kInvalidParameter = ERROR_INVALID_PARAMETER;
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }
}  // namespace
}  // namespace quillan::registry

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace quillan::registry {

namespace {

// The predefined roots here carry the same values as the system's.
::HKEY ToSystem(HKEY key) { return reinterpret_cast<::HKEY>(key); }

// UTF-8 in the ANSI code page. False for text that is not UTF-8 or holds a
// character the code page cannot write: no key or value can carry that name
// in the ANSI API, and a stand-in '?' would name another one.
bool ToAnsi(const char* utf8, std::string& ansi) {
    ansi.clear();
    if (!*utf8) return true;
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (units <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), units);
    // With UTF-8 as the system's ANSI code page (a Windows option) the name is
    // already what the API takes; that code page refuses the flags below.
    if (GetACP() == CP_UTF8) {
        ansi = utf8;
        return true;
    }
    BOOL lost = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &lost);
    if (bytes <= 0 || lost) return false;
    ansi.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, ansi.data(), bytes, nullptr, &lost);
    ansi.pop_back();  // the terminating NUL
    return !lost;
}

// Bytes in the ANSI code page as UTF-8; NULs inside are kept.
std::string AnsiToUtf8(const BYTE* bytes, std::size_t count) {
    if (!count) return {};
    const auto* chars = reinterpret_cast<const char*>(bytes);
    const int size = static_cast<int>(count);
    const int units = MultiByteToWideChar(CP_ACP, 0, chars, size, nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, chars, size, reinterpret_cast<wchar_t*>(wide.data()), units);
    return text::Utf16ToUtf8(wide);
}

// The value's type and bytes as the system gives them, asked for again while
// they grow between the size query and the read.
LONG QueryRaw(::HKEY key, const char* name, DWORD& type, std::vector<BYTE>& bytes) {
    DWORD size = 0;
    LONG rc = ::RegQueryValueExA(key, name, nullptr, reinterpret_cast<::LPDWORD>(&type), nullptr,
                                 reinterpret_cast<::LPDWORD>(&size));
    for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 8; ++attempt) {
        bytes.assign(size ? size : 1, 0);
        size = static_cast<DWORD>(bytes.size());
        rc = ::RegQueryValueExA(key, name, nullptr, reinterpret_cast<::LPDWORD>(&type), bytes.data(),
                                reinterpret_cast<::LPDWORD>(&size));
        if (rc == ERROR_SUCCESS) {
            bytes.resize(size);
            return rc;
        }
        if (rc == kMoreData) rc = ERROR_SUCCESS;
    }
    return rc;
}

}  // namespace

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, REGSAM access, HKEY* result) {
    detail::NotifyOpen(root, subKey ? std::string_view(subKey) : std::string_view());
    if (!result) return kInvalidParameter;
    std::string name;
    if (subKey && !ToAnsi(subKey, name)) return kNotFound;
    const char* ansi = subKey ? name.c_str() : nullptr;

    ::HKEY opened = nullptr;
    LONG rc;
    if (root == HKEY_LOCAL_MACHINE && !(access & kViews)) {
        // The ERP's installer is a 32-bit program: its entries live in the
        // 32-bit view. Read that first, then the native one.
        rc = ::RegOpenKeyExA(ToSystem(root), ansi, options, access | kView32, &opened);
        if (rc == kNotFound) rc = ::RegOpenKeyExA(ToSystem(root), ansi, options, access, &opened);
    } else {
        rc = ::RegOpenKeyExA(ToSystem(root), ansi, options, access, &opened);
    }
    if (rc == 0) {
        *result = reinterpret_cast<HKEY>(opened);
        detail::CountOpened();
    }
    return rc;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
    static_assert(sizeof(DWORD) == sizeof(::DWORD));
    if (reserved || (data && !size)) return kInvalidParameter;
    std::string name;
    if (valueName && !ToAnsi(valueName, name)) return kNotFound;

    DWORD stored = 0;
    std::vector<BYTE> bytes;
    const LONG rc = QueryRaw(ToSystem(key), valueName ? name.c_str() : nullptr, stored, bytes);
    if (rc != ERROR_SUCCESS) return rc;  // a missing value leaves the caller's buffer as it was
    if (!IsText(stored)) return detail::DeliverValue(stored, bytes.data(), bytes.size(), type, data, size);
    const std::string utf8 = AnsiToUtf8(bytes.data(), bytes.size());
    return detail::DeliverValue(stored, reinterpret_cast<const BYTE*>(utf8.data()), utf8.size(), type, data, size);
}

LONG RegCloseKey(HKEY key) {
    const LONG rc = ::RegCloseKey(ToSystem(key));
    if (rc == 0 && !IsPredefined(key)) detail::CountClosed();
    return rc;
}

}  // namespace quillan::registry
#endif
