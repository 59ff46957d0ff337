#include "frontend/program_end.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "frontend/mod_main.h"

namespace quillan {

namespace {
ProgramEndHandler& Handler() {
    static ProgramEndHandler handler;
    return handler;
}
}  // namespace

void EndProgram() {
    if (const auto& handler = Handler()) {
        handler();
        return;
    }
    // No destructors and no event loop: windows stay silent as the process goes.
    ReleaseInstanceGuard();
    std::fflush(nullptr);
    std::_Exit(0);
}

void SetProgramEndHandler(ProgramEndHandler handler) { Handler() = std::move(handler); }

}  // namespace quillan
