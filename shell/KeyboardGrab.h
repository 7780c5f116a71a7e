// TKeyboardGrab: while the lock window is mapped, the keyboard belongs to this process, so that the
// desktop's own short cuts (Alt+Tab, the Windows key) never see the keys and TLockKeyFilter gets
// them all. The grab is taken through a QWindow and retried on a timer until it holds (a window
// that is not mapped yet cannot take it). While the lock's error box, its exit question or the soft
// keyboard is up, that window holds the grab, and the lock window takes it back once it is gone, so
// that what the trader types always reaches the window in front. The offscreen platform has no
// grab: Held stays false there. GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;

namespace tradeshell {

class TKeyboardGrab final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Held READ Held)
    Q_PROPERTY(QString Holder READ Holder)

public:
    static constexpr int kRetryMs = 100;

    // home: the lock window. Nothing is grabbed before Start.
    explicit TKeyboardGrab(QWidget& home);
    ~TKeyboardGrab() override; // releases the grab

    // From the home window's show: tries at once, then every kRetryMs.
    void Start();
    // The window that should hold the grab now: a modal box in front of home, else a visible tool
    // window of home (the soft keyboard), else home itself.
    QWidget* Target() const;

    bool Held() const { return m_held; }
    // The object name of the window holding the grab; empty when none does.
    QString Holder() const;

    // One round: moves the grab to Target when it went elsewhere or did not hold.
    void Update();

private:
    void Release();

    QWidget& m_home;
    QTimer* m_timer;
    QPointer<QWidget> m_holder;
    bool m_held = false;
};

} // namespace tradeshell
