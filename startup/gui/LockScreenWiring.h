// Where the start-up meets the lock screen: the lock-screen service is made after a successful
// start check and before the re-login action, and the main-window service asks it whether the lock
// screen is showing.
#pragma once

namespace tradeshell {

struct TFramework;

// Makes TModuleLockScreen, which adds its action "LockScreen" to the main-window service's list
// before the re-login action's, and keeps it in the framework.
void CreateLockScreenService(TFramework& framework);

// Whether a lock is up, whoever started it.
bool LockScreenShowing(const TFramework& framework);

} // namespace tradeshell
