// Where the start-up meets the lock screen: the lock-screen service is made after a successful
// start check and before the re-login action, and the main-window service asks it whether the lock
// screen is showing. Until the lock screen joins the program, both do nothing.
#pragma once

namespace tradeshell {

struct TFramework;

// INTEGRATION: create TModuleLockScreen here (it adds its action "LockScreen" to the main-window
// service's list, before the re-login action's) and keep it in the framework.
void CreateLockScreenService(TFramework& framework);

// INTEGRATION: answer from the lock-screen service. False until it exists.
bool LockScreenShowing(const TFramework& framework);

} // namespace tradeshell
