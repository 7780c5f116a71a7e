/*
 * Builds the lock-screen service from services the framework already holds, but answers whether a
 * lock is up from the process-wide TLockState.
 */
#include "LockScreenWiring.h"

#include "Framework.h"

#include "modules/gui/MainWindowService.h"
#include "shell/LockScreen.h"
#include "shell/LockState.h"
#include "skins/SkinService.h"

namespace tradeshell {

void CreateLockScreenService(TFramework& framework)
{
    // The main-window and module services are dereferenced here, so both must exist already.
    framework.lockScreen =
        std::make_unique<TModuleLockScreen>(*framework.mainWindowService, *framework.modules, framework.skins.get());
}

bool LockScreenShowing(const TFramework&)
{
    return TLockState::Instance().Locking();
}

} // namespace tradeshell
