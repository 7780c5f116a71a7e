#include "MainWindowStart.h"

#include "Framework.h"

#include "shell/MainPages.h"
#include "shell/MainWindow.h"
#include "skins/SkinService.h"
#include "startup/DebugSink.h"
#include "startup/WayOut.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace tradeshell {

namespace {

// Writes the readiness line once the window has painted for the first time (a shown window may not
// have painted yet); the run script and the program's tests wait for it. The window's own area is
// covered by its children, so the first paint of any widget in it counts.
class TFirstPaintLine final : public QObject {
public:
    explicit TFirstPaintLine(QWidget& window) : QObject(&window), m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &m_window) return false;
        QCoreApplication::instance()->removeEventFilter(this);
        // After the paint has reached the window system.
        QTimer::singleShot(0, this, [] {
            if (DebugSinkEnabled()) DebugOutput(kMainWindowShownLine);
        });
        return false;
    }

private:
    QWidget& m_window;
};

} // namespace

QWidget* CreateMainWindow(TFramework& framework)
{
    // The window registers itself in the mailbox and hands its handle to the module service and the
    // network service. Closing it ends the process through the one way out.
    framework.pages = std::make_unique<TMainPages>();
    TMainWindowParams params{*framework.modules, *framework.skins, framework.network.get()};
    params.pages = framework.pages.get();
    params.wayOut = [](std::string_view path) { LeaveProcess(path, 0); };
    auto* window = new Tfrm_Main(std::move(params));
    new TFirstPaintLine(*window);
    framework.mainWindow = window;
    window->show();
    return window;
}

} // namespace tradeshell
