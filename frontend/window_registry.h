#pragma once

#include <QPointer>
#include <utility>

namespace quillan {

// The one instance of a window class that is created at its first use and deleted when it
// closes (the class sets Qt::WA_DeleteOnClose). The QPointer forgets a deleted window, so the
// next use builds it anew from its designed state.
template <class Window>
class SingleInstance {
public:
    // The existing window, or nullptr.
    static Window* Existing() { return slot().data(); }
    // The existing window, or a new hidden one built from `args`.
    template <class... Args>
    static Window* Get(Args&&... args) {
        if (!slot()) slot() = new Window(std::forward<Args>(args)...);
        return slot().data();
    }

private:
    static QPointer<Window>& slot() {
        static QPointer<Window> window;
        return window;
    }
};

}  // namespace quillan
