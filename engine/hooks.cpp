#include "engine/hooks.h"

namespace quillan {
namespace {

// Until the front end installs its own: boxes answer OK, progress goes nowhere.
class SilentHooks final : public UiHooks {
public:
    MsgAnswer ShowMessage(const std::string&, MsgButtons, MsgIcon, const std::string&) override {
        return MsgAnswer::Ok;
    }
    void SetProgressText(const std::string&) override {}
    void DoEvents() override {}
};

SilentHooks silentHooks;
UiHooks* installedHooks = nullptr;

}  // namespace

void InstallHooks(UiHooks* hooks) { installedHooks = hooks; }

UiHooks& Hooks() { return installedHooks ? *installedHooks : silentHooks; }

}  // namespace quillan
