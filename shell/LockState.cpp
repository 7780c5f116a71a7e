/*
 * Keeps the flag that says whether the screen is locked and signals its changes. Begin and End
 * work as a pair: a second Begin, or an End with no lock up, changes nothing and emits nothing.
 */
#include "LockState.h"

#include "startup/DebugSink.h"

namespace tradeshell {

TLockState::TLockState() { setObjectName(QStringLiteral("LockState")); }

TLockState& TLockState::Instance()
{
    static TLockState* const state = new TLockState;
    return *state;
}

bool TLockState::Begin(std::string_view startedBy)
{
    if (m_locking) {
        if (DebugSinkEnabled())
            DebugOutput("lock screen: already locked, " + std::string(startedBy) + " starts no second lock");
        return false;
    }
    m_locking = true;
    m_startedBy = QString::fromUtf8(startedBy.data(), qsizetype(startedBy.size()));
    if (DebugSinkEnabled()) DebugOutput("lock screen: locked, started by " + std::string(startedBy));
    emit LockingChanged(true);
    return true;
}

void TLockState::End()
{
    if (!m_locking) return;
    // Cleared before the signals go out, so a slot that asks Locking() or KeysGoToModules()
    // already sees the unlocked state. m_startedBy is cleared later because the debug line still
    // needs it.
    m_locking = false;
    if (DebugSinkEnabled()) DebugOutput("lock screen: unlocked, started by " + m_startedBy.toStdString());
    m_startedBy.clear();
    emit LockingChanged(false);
    emit Unlocked();
}

} // namespace tradeshell
