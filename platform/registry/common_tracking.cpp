#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/registry/registry_tracking.h"

namespace quillan::registry {

namespace {
std::mutex observerMutex;
OpenKeyObserver observer;
std::atomic<int> openKeys{0};
}  // namespace

void SetOpenKeyObserver(OpenKeyObserver newObserver) {
    std::lock_guard lock(observerMutex);
    observer = std::move(newObserver);
}

int OpenKeyCount() { return openKeys.load(); }

namespace detail {

void NotifyOpen(HKEY root, std::string_view subKey) {
    OpenKeyObserver current;
    {
        std::lock_guard lock(observerMutex);
        // Copied so that the call runs unlocked; an observer may then call SetOpenKeyObserver
        // without deadlock.
        current = observer;
    }
    if (current) current(root, subKey);
}

void CountOpened() { ++openKeys; }
void CountClosed() { --openKeys; }

LONG DeliverValue(DWORD storedType, const BYTE* bytes, std::size_t count, DWORD* type, BYTE* data, DWORD* size) {
    if (type) *type = storedType;
    if (!size) return ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(count);
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && count) std::memcpy(data, bytes, count);
    *size = needed;
    return ERROR_SUCCESS;
}

}  // namespace detail
}  // namespace quillan::registry
