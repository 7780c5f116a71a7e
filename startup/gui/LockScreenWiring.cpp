#include "LockScreenWiring.h"

#include "Framework.h"

namespace tradeshell {

void CreateLockScreenService(TFramework&)
{
}

bool LockScreenShowing(const TFramework&)
{
    return false;
}

} // namespace tradeshell
