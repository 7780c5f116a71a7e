// TTrayIcon: the tray icon that hides the shell on minimise. Enabled means the shell sits in the
// tray: where the desktop offers a tray (QSystemTrayIcon::isSystemTrayAvailable) the icon shows
// and the window hides until a left click on the icon restores it; where it offers none the window
// only minimises as usual, so that nothing ever hides it beyond reach. The hot-key message (0x312)
// toggles it. A child of the main window (object name "TrayIcon"), made by TMainStatusBar. GUI
// thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>

class QSystemTrayIcon;

namespace tradeshell {

class Tfrm_Main;

class TTrayIcon final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled)
    Q_PROPERTY(bool TrayAvailable READ TrayAvailable)
    Q_PROPERTY(bool IconVisible READ IconVisible)

public:
    explicit TTrayIcon(Tfrm_Main& window);

    bool Enabled() const { return m_enabled; }
    bool TrayAvailable() const { return m_icon != nullptr; }
    bool IconVisible() const;

    // The window was minimised / came back.
    void TrayIconMinimizeApp();
    void TrayIconRestoreApp();
    // 0x312 with its hot-key identifier: only 0 (the window's own), not embedded, not while locked.
    void ToggleTray(intptr_t hotKeyId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restore();

    Tfrm_Main& m_window;
    QSystemTrayIcon* m_icon = nullptr;
    bool m_enabled = false;
    bool m_changing = false;
};

} // namespace tradeshell
