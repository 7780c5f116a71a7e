// TLockKeyFilter: while the lock window is up, the keys that would switch away from it are
// swallowed before any window sees them: the left Windows key, Print Screen and the left Alt key
// always, Ctrl+Esc, Ctrl+Space, Alt+Tab, Alt+F4 and Alt+Esc. Keys are told apart by their X keysym
// (QKeyEvent::nativeVirtualKey), so that the right Windows key, which is not filtered, differs from
// the left one. The filter sits on the application; the keyboard grab (TKeyboardGrab) makes sure
// the keys come to this process at all. GUI thread.
#pragma once

#include <QObject>

#include <cstdint>

class QKeyEvent;

namespace tradeshell {

class TLockKeyFilter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int SwallowedCount READ SwallowedCount)

public:
    // X keysyms of the keys the filter knows.
    static constexpr uint32_t kSuperL = 0xFFEB, kSuperR = 0xFFEC, kEscape = 0xFF1B, kTab = 0xFF09,
                              kLeftTab = 0xFE20, kF4 = 0xFFC1, kSpace = 0x0020, kPrint = 0xFF61,
                              kSysReq = 0xFF15, kAltL = 0xFFE9, kMetaL = 0xFFE7;

    // Installs itself on the application; removed when destroyed.
    explicit TLockKeyFilter(QObject* parent = nullptr);
    ~TLockKeyFilter() override;

    // True for a key press or release the lock swallows.
    static bool LockKeyFilter(const QKeyEvent& event);

    int SwallowedCount() const { return m_swallowed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_swallowed = 0;
};

} // namespace tradeshell
