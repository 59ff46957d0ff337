/*
 * Every hook call adds a tagged line to the shared calls list and updates its own record, so order
 * across hooks and details of one call can both be checked.
 */
#include "tests/support/recording_hooks.h"

namespace quillan::testsupport {

MsgAnswer RecordingHooks::ShowMessage(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                      const std::string& title) {
    messages.push_back({text, buttons, icon, title});
    calls.push_back("message:" + text);
    return answer;
}

void RecordingHooks::SetProgressText(const std::string& text) {
    progressText = text;
    calls.push_back("progress:" + text);
}

void RecordingHooks::DoEvents() {
    ++doEventsCount;
    calls.push_back("events");
}

// The configured answer outlasts this reset.
void RecordingHooks::clear() {
    calls.clear();
    messages.clear();
    progressText.clear();
    doEventsCount = 0;
}

}  // namespace quillan::testsupport
