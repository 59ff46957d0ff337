/*
 * Records message and progress texts, then forwards the calls to the Qt hooks, which the
 * destructor installs again.
 */
#include "tests/frontend/support/injecting_hooks.h"

#include "frontend/qt_hooks.h"

namespace quillan::test {

InjectingHooks::InjectingHooks() { InstallHooks(this); }

InjectingHooks::~InjectingHooks() { InstallQtHooks(); }

MsgAnswer InjectingHooks::ShowMessage(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                      const std::string& title) {
    messages.push_back(text);
    return TheQtHooks().ShowMessage(text, buttons, icon, title);
}

void InjectingHooks::SetProgressText(const std::string& text) {
    progressTexts.push_back(text);
    TheQtHooks().SetProgressText(text);
}

void InjectingHooks::DoEvents() {
    ++doEventsCount;
    // The counter is raised first, so the callback gets 1 on the first call, and it runs before
    // the events are processed.
    if (beforeDoEvents) beforeDoEvents(doEventsCount);
    TheQtHooks().DoEvents();
}

}  // namespace quillan::test
