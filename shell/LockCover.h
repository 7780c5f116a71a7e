// TLockCover: while the screen is locked, no window of the shell but the lock's own shows. The
// top-level windows that are up when the lock starts are hidden, one that shows later is hidden
// again at once, and all of them come back, in their order, at the unlock. The lock's own windows
// stay: the lock window, the windows it owns (the soft keyboard) and the boxes it raises itself.
// A modal QDialog in exec() (other than the shell's dialog window) stays, since a hide would end it.
// GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace tradeshell {

class TLockCover final : public QObject {
    Q_OBJECT

public:
    // Hides the other windows at once; comes off at TLockState's unlock or when destroyed.
    TLockCover();
    ~TLockCover() override;

    // The lock window, whose own windows stay up.
    void SetLockWindow(QWidget* lockWindow) { m_lockWindow = lockWindow; }
    // Shows the hidden windows again; nothing is hidden any more.
    void Restore();

    // The windows hidden now, in the order they will come back.
    std::vector<QWidget*> Hidden() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MayShow(const QWidget& window) const;
    void Hide(QWidget* window);

    QPointer<QWidget> m_lockWindow;
    std::vector<QPointer<QWidget>> m_hidden;
    bool m_active = true;
};

} // namespace tradeshell
