// TApplicationActivation: embedded mode's answer to the application becoming active again
// (ApplicationEventsActivate). A host program's window may take the shell's other windows away
// while the shell is inactive; once the window has been activated at least once, each top-level
// window with a name that showed when the application went inactive comes back: shown again when it
// is hidden, restored when it is minimised. Menus and other pop-ups, the main window itself and
// windows that the shell hid on purpose meanwhile stay as they are. A child of the main window
// (object name "ApplicationActivation"). GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace tradeshell {

class Tfrm_Main;

class TApplicationActivation final : public QObject {
    Q_OBJECT

public:
    explicit TApplicationActivation(Tfrm_Main& window);

    // The application went inactive: the windows on show are noted.
    void ApplicationEventsDeactivate();
    // The application became active: in embedded mode, once activated, they come back.
    void ApplicationEventsActivate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tfrm_Main& m_window;
    std::vector<QPointer<QWidget>> m_shown;
};

} // namespace tradeshell
