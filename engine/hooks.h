#pragma once

#include <string>

namespace quillan {

enum class MsgButtons { Ok, OkCancel };
enum class MsgIcon { None, Critical, Exclamation, Information };
enum class MsgAnswer { Ok, Cancel };

// The only way the engine reaches the user interface. The front end installs
// its own at start-up; engine tests install a recorder.
class UiHooks {
public:
    virtual ~UiHooks() = default;
    // A modal message box. An empty title means the program title.
    virtual MsgAnswer ShowMessage(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                  const std::string& title) = 0;
    // The text of the progress window's label; creates the window hidden if needed.
    virtual void SetProgressText(const std::string& text) = 0;
    // Lets pending window events run.
    virtual void DoEvents() = 0;
};

// Installs the hooks (not owned; nullptr restores the silent default).
void InstallHooks(UiHooks* hooks);
UiHooks& Hooks();

}  // namespace quillan
