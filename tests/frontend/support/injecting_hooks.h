#pragma once

// Engine hooks that do what the Qt hooks do and, in between, let a test act from inside a run:
//
//   test::InjectingHooks hooks;                  // installed while it lives
//   hooks.beforeDoEvents = [&](int n) {          // n counts the DoEvents calls from 1
//       if (n == 1) QTest::mouseClick(button, Qt::LeftButton);
//   };
//   ... start the run ...
//   QCOMPARE(hooks.progressTexts, ...);
//
// On destruction the Qt hooks are installed again.

#include <functional>
#include <string>
#include <vector>

#include "engine/hooks.h"

namespace quillan::test {

class InjectingHooks : public UiHooks {
public:
    InjectingHooks();
    ~InjectingHooks() override;
    InjectingHooks(const InjectingHooks&) = delete;
    InjectingHooks& operator=(const InjectingHooks&) = delete;

    MsgAnswer ShowMessage(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) override;
    void SetProgressText(const std::string& text) override;
    void DoEvents() override;

    // Runs before the pending events of DoEvents call number n.
    std::function<void(int n)> beforeDoEvents;
    std::vector<std::string> progressTexts;
    std::vector<std::string> messages;
    int doEventsCount = 0;
};

}  // namespace quillan::test
