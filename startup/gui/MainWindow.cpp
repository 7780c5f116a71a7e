#include "MainWindow.h"

#include "Framework.h"

#include "shell/MainWindow.h"
#include "skins/SkinService.h"
#include "startup/DebugSink.h"
#include "startup/WayOut.h"

#include <QEvent>

namespace tradeshell {

namespace {

// Writes the readiness line the first time the window shows; the run script and the program's
// tests wait for it.
class TFirstShowLine final : public QObject {
public:
    explicit TFirstShowLine(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Show) {
            if (DebugSinkEnabled()) DebugOutput(kMainWindowShownLine);
            watched->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

QWidget* CreateMainWindow(TFramework& framework)
{
    // The window registers itself in the mailbox and hands its handle to the module service and the
    // network service. Closing it ends the process through the one way out.
    TMainWindowParams params{*framework.modules, *framework.skins, framework.network.get()};
    params.wayOut = [](std::string_view path) { LeaveProcess(path, 0); };
    auto* window = new Tfrm_Main(std::move(params));
    new TFirstShowLine(*window);
    framework.mainWindow = window;
    window->show();
    return window;
}

} // namespace tradeshell
