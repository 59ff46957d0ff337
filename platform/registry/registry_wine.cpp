// The registry calls on systems without a Windows registry: they read the
// files in which Wine keeps the registry of its Windows programs. Read only;
// every open reads the file anew, so nothing is cached between calls.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/registry_tracking.h"
#include "platform/registry/wine_reg_format.h"

namespace quillan::registry {

// An open key, holding a copy of its values as parsed at opening. Queries read this copy, so a
// change to the file shows only after the key is opened again.
struct KeyHandle {
    std::string file;  // the registry file the key lives in
    std::string path;  // normalised, relative to the file's root
    wine::KeyContents contents;
};

namespace {

std::mutex handlesMutex;
// Handles given out and not yet closed. Membership is tested by address, so a stale or foreign
// pointer can be refused without being dereferenced.
std::set<KeyHandle*> liveHandles;

// One of these bits is enough for RegOpenKeyExA to deny access; KEY_READ contains none of them.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x00010000 /*DELETE*/ |
                                0x00040000 /*WRITE_DAC*/ | 0x00080000 /*WRITE_OWNER*/;

// A variable that is set but empty counts as unset.
std::string PrefixDirectory() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.wine";
    return {};
}

// The file behind a predefined root, or "" for a root Wine keeps nowhere we read.
std::string RootFile(HKEY root) {
    const std::string prefix = PrefixDirectory();
    // Without this, the names below would point at files in the filesystem root.
    if (prefix.empty()) return {};
    if (root == HKEY_LOCAL_MACHINE) return prefix + "/system.reg";
    if (root == HKEY_CURRENT_USER) return prefix + "/user.reg";
    return {};
}

bool IsPredefined(HKEY root) {
    return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE || root == HKEY_USERS;
}

// Far above any registry Wine writes; a larger file is no registry of ours.
constexpr std::size_t kMaxRegistryBytes = std::size_t{64} << 20;

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

// A missing or unreadable file reads as an empty registry, and so at once does
// one that is no regular file (a FIFO would block, a device never end) or that
// is larger than kMaxRegistryBytes.
std::string ReadWholeFile(const std::string& file) {
    if (file.empty()) return {};
    // Without O_NONBLOCK the open itself waits for a writer of a FIFO.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    const FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMaxRegistryBytes)
        return {};
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return text;
        if (n < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        // The file may have grown since fstat.
        if (text.size() + static_cast<std::size_t>(n) > kMaxRegistryBytes) return {};
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool IsLive(HKEY key) {
    std::lock_guard lock(handlesMutex);
    return liveHandles.count(key) != 0;
}

// The base must be normalised already; only `sub` is cleaned here. An empty `sub` gives the base
// again, so opening it yields a second handle to the same key.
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
    // Predefined roots are not in `liveHandles` and were not counted as opened.
    if (IsPredefined(key)) return ERROR_SUCCESS;
    {
        std::lock_guard lock(handlesMutex);
        // Testing and removing in one locked step lets just one caller go on to delete; a second
        // close gets ERROR_INVALID_HANDLE.
        if (!liveHandles.erase(key)) return ERROR_INVALID_HANDLE;
    }
    delete key;
    detail::CountClosed();
    return ERROR_SUCCESS;
}

}  // namespace quillan::registry
