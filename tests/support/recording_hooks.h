#pragma once

#include <string>
#include <vector>

#include "engine/hooks.h"

namespace quillan::testsupport {

struct RecordedMessage {
    std::string text;
    MsgButtons buttons;
    MsgIcon icon;
    std::string title;
};

// Records every call of the engine's hooks, in order. Installs itself while it lives.
class RecordingHooks : public UiHooks {
public:
    RecordingHooks() { InstallHooks(this); }
    ~RecordingHooks() override { InstallHooks(nullptr); }
    RecordingHooks(const RecordingHooks&) = delete;
    RecordingHooks& operator=(const RecordingHooks&) = delete;

    MsgAnswer ShowMessage(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) override;
    void SetProgressText(const std::string& text) override;
    void DoEvents() override;

    // Every call as one line: "message:<text>", "progress:<text>", "events".
    std::vector<std::string> calls;
    std::vector<RecordedMessage> messages;
    std::string progressText;
    int doEventsCount = 0;
    // What ShowMessage answers.
    MsgAnswer answer = MsgAnswer::Ok;

    void clear();
};

}  // namespace quillan::testsupport
