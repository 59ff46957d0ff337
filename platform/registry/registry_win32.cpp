// The registry calls on Windows: the system's own API, with this layer's
// bookkeeping (observer, count of open keys) around it.

#include "platform/registry/registry.h"
#include "platform/registry/registry_tracking.h"

#ifdef _WIN32

namespace quillan::registry {
namespace {
// Written before <windows.h>, whose macros carry these names.
bool IsPredefined(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}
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

}  // namespace

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, REGSAM access, HKEY* result) {
    detail::NotifyOpen(root, subKey ? std::string_view(subKey) : std::string_view());
    if (!result) return 87;  // ERROR_INVALID_PARAMETER
    ::HKEY opened = nullptr;
    const LONG rc = ::RegOpenKeyExA(ToSystem(root), subKey, options, access, &opened);
    if (rc == 0) {
        *result = reinterpret_cast<HKEY>(opened);
        detail::CountOpened();
    }
    return rc;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
    static_assert(sizeof(DWORD) == sizeof(::DWORD));
    return ::RegQueryValueExA(ToSystem(key), valueName, reinterpret_cast<::LPDWORD>(reserved),
                              reinterpret_cast<::LPDWORD>(type), data, reinterpret_cast<::LPDWORD>(size));
}

LONG RegCloseKey(HKEY key) {
    const LONG rc = ::RegCloseKey(ToSystem(key));
    if (rc == 0 && !IsPredefined(key)) detail::CountClosed();
    return rc;
}

}  // namespace quillan::registry
#endif
