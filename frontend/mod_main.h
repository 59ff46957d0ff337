#pragma once

#include <QString>

namespace quillan {

// The program title, also the application's display name.
inline constexpr const char* kProgramTitle = "Quillan";

// Loads Qt's own Chinese texts, so that standard buttons read as on a Chinese
// desktop ("确定", "取消"). False when the translation is not installed.
bool InstallQtChineseTranslation();

// Start-up: refuses a second running instance, sets the program title and
// shows the welcome window.
void Main();

// The per-user lock file of the single-instance guard.
QString InstanceLockPath();
// Takes the guard for this process; false when another running instance holds
// it. A lock left by a process that no longer runs does not count.
bool TakeInstanceGuard();
// Gives the guard back (at the end of the program; tests).
void ReleaseInstanceGuard();

}  // namespace quillan
