// The registry calls on systems without a Windows registry: they read the
// files in which Wine keeps the registry of its Windows programs. Read only;
// every open reads the file anew, so nothing is cached between calls.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/registry_tracking.h"
#include "platform/registry/wine_reg_format.h"

namespace quillan::registry {

struct KeyHandle {
    std::string file;  // the registry file the key lives in
    std::string path;  // normalised, relative to the file's root
    wine::KeyContents contents;
};

namespace {

std::mutex handlesMutex;
std::set<KeyHandle*> liveHandles;

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x00010000 /*DELETE*/ |
                                0x00040000 /*WRITE_DAC*/ | 0x00080000 /*WRITE_OWNER*/;

std::string PrefixDirectory() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.wine";
    return {};
}

// The file behind a predefined root, or "" for a root Wine keeps nowhere we read.
std::string RootFile(HKEY root) {
    const std::string prefix = PrefixDirectory();
    if (prefix.empty()) return {};
    if (root == HKEY_LOCAL_MACHINE) return prefix + "/system.reg";
    if (root == HKEY_CURRENT_USER) return prefix + "/user.reg";
    return {};
}

bool IsPredefined(HKEY root) {
    return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE || root == HKEY_USERS;
}

// A missing or unreadable file reads as an empty registry.
std::string ReadWholeFile(const std::string& file) {
    if (file.empty()) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return in.bad() ? std::string() : std::move(text).str();
}

bool IsLive(HKEY key) {
    std::lock_guard lock(handlesMutex);
    return liveHandles.count(key) != 0;
}

std::string JoinPath(const std::string& base, std::string_view sub) {
    const std::string tail = wine::NormalizeKeyPath(sub);
    if (base.empty()) return tail;
    if (tail.empty()) return base;
    return base + "\\" + tail;
}

}  // namespace

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD /*options*/, REGSAM access, HKEY* result) {
    const std::string_view sub = subKey ? std::string_view(subKey) : std::string_view();
    detail::NotifyOpen(root, sub);
    if (!result) return ERROR_INVALID_PARAMETER;
    if (access & kWriteRights) return ERROR_ACCESS_DENIED;

    std::string file;
    std::string basePath;
    if (IsPredefined(root)) {
        file = RootFile(root);
    } else if (IsLive(root)) {
        file = root->file;
        basePath = root->path;
    } else {
        return ERROR_INVALID_HANDLE;
    }

    auto handle = std::make_unique<KeyHandle>();
    handle->file = file;
    handle->path = JoinPath(basePath, sub);
    const std::string text = ReadWholeFile(file);
    // HKEY_LOCAL_MACHINE\Software of a 64-bit prefix has a 32-bit view below
    // Wow6432Node. Without a view named, the 32-bit one is read first, as the
    // ERP's 32-bit installer wrote there, then the native one.
    const auto redirected = root == HKEY_LOCAL_MACHINE && !(access & KEY_WOW64_64KEY) && wine::Is64BitPrefix(text)
                                ? wine::Wow64Path(handle->path)
                                : std::nullopt;
    if (redirected) {
        handle->contents = wine::FindKey(text, *redirected);
        if (handle->contents.exists) handle->path = *redirected;
    }
    if (!handle->contents.exists && !(redirected && (access & KEY_WOW64_32KEY)))
        handle->contents = wine::FindKey(text, handle->path);
    if (!handle->contents.exists) return ERROR_FILE_NOT_FOUND;

    {
        std::lock_guard lock(handlesMutex);
        liveHandles.insert(handle.get());
    }
    detail::CountOpened();
    *result = handle.release();
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
    if (!IsLive(key)) return ERROR_INVALID_HANDLE;
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;

    const wine::StoredValue* value = wine::FindValue(key->contents, valueName ? valueName : "");
    if (!value) return ERROR_FILE_NOT_FOUND;

    std::string converted;
    const BYTE* bytes = value->data.data();
    std::size_t count = value->data.size();
    if (value->type == REG_SZ || value->type == REG_EXPAND_SZ || value->type == REG_MULTI_SZ) {
        converted = wine::Utf16LeToUtf8(value->data.data(), value->data.size());
        bytes = reinterpret_cast<const BYTE*>(converted.data());
        count = converted.size();
    }

    return detail::DeliverValue(value->type, bytes, count, type, data, size);
}

LONG RegCloseKey(HKEY key) {
    if (IsPredefined(key)) return ERROR_SUCCESS;
    {
        std::lock_guard lock(handlesMutex);
        if (!liveHandles.erase(key)) return ERROR_INVALID_HANDLE;
    }
    delete key;
    detail::CountClosed();
    return ERROR_SUCCESS;
}

}  // namespace quillan::registry
