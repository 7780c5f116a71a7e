// TLockState: whether the screen is locked, for the whole process. Every lock goes through it,
// whoever started it (the idle timer, the system menu, an executed action), so that no second lock
// starts under one that is up, the key notice to modules stays quiet while the trader types the
// password, and the message boxes know to hold back until the unlock. GUI thread.
#pragma once

#include <QObject>
#include <QString>

#include <string_view>

namespace tradeshell {

class TLockState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Locking READ Locking NOTIFY LockingChanged)
    Q_PROPERTY(QString StartedBy READ StartedBy)

public:
    // The one object of the process (object name "LockState"), made on first use, never freed.
    static TLockState& Instance();

    bool Locking() const { return m_locking; }
    // What started the lock that is up ("idle timer", "menu", ...); empty when unlocked.
    const QString& StartedBy() const { return m_startedBy; }

    // Marks the screen locked and writes "lock screen: locked, started by <startedBy>" to the debug
    // sink. False, with nothing changed, when a lock is already up.
    bool Begin(std::string_view startedBy);
    // Marks the screen unlocked ("lock screen: unlocked, started by ..."); signals Unlocked.
    // Nothing happens when no lock is up.
    void End();

    // Keys typed while the screen is locked belong to the lock window and its boxes: the main
    // window relays a key to the modules only while this holds.
    bool KeysGoToModules() const { return !m_locking; }

    // While one of these lives, the boxes that show are the lock's own (its error box and its exit
    // question): they show at once, although the screen is locked.
    class TOwnBox {
    public:
        TOwnBox() { ++Instance().m_ownBoxes; }
        ~TOwnBox() { --Instance().m_ownBoxes; }
        TOwnBox(const TOwnBox&) = delete;
        TOwnBox& operator=(const TOwnBox&) = delete;
    };
    bool InOwnBox() const { return m_ownBoxes > 0; }

signals:
    void LockingChanged(bool locking);
    void Unlocked();

private:
    TLockState();

    bool m_locking = false;
    QString m_startedBy;
    int m_ownBoxes = 0;
};

} // namespace tradeshell
