#pragma once

#include <functional>

namespace quillan {

// Ends the program at once: no further code runs and no window gets a close
// event. A replaced ending (tests) returns, so callers return right after it.
void EndProgram();

// Replaces what EndProgram does; an empty function restores the real ending.
using ProgramEndHandler = std::function<void()>;
void SetProgramEndHandler(ProgramEndHandler handler);

}  // namespace quillan
