/*
 * Keeps the process-wide open-key count and the observer of key opens, the first atomic, the
 * second behind a mutex.
 */
#include <atomic>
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

}  // namespace detail
}  // namespace quillan::registry
