#include "MainWindowStart.h"

#include "Framework.h"

#include "shell/CommandChannel.h"
#include "shell/FrameGroup.h"
#include "shell/MainPages.h"
#include "shell/MainStatusBar.h"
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
    auto pages = std::make_unique<TMainPages>();
    auto statusBar = std::make_unique<TMainStatusBar>();
    if (framework.lockScreen) statusBar->SetLockScreen(*framework.lockScreen);
    TMainWindowParams params{*framework.modules, *framework.skins, framework.network.get()};
    params.pages = pages.get();
    params.statusBar = statusBar.get();
    params.wayOut = [](std::string_view path) { LeaveProcess(path, 0); };
    std::string folderError;
    auto host = std::make_unique<TCommandChannel>(ProgramChannelSettings(framework.log.get(), params.wayOut, folderError),
                                                  folderError);
    params.host = host.get();
    framework.host = std::move(host);
    // The status bar reads the active page's texts from the pages part; a sheet tagged 99 shows none.
    TMainPages* pagesPart = pages.get();
    statusBar->SetActivePageSource([pagesPart, &framework]() -> TActivePage {
        TActivePage page;
        int sheetTag = -1;
        const auto* window = static_cast<const Tfrm_Main*>(framework.mainWindow);
        const TFrameGroup* group = window ? pagesPart->ActiveGroup(*window, &sheetTag) : nullptr;
        if (group && !group->Frames.empty()) page.firstFrame = group->Frames.front();
        page.hidesTexts = sheetTag == 99;
        return page;
    });
    framework.pages = std::move(pages);
    framework.statusBar = std::move(statusBar);
    auto* window = new Tfrm_Main(std::move(params));
    new TFirstPaintLine(*window);
    framework.mainWindow = window;
    window->show();
    return window;
}

} // namespace tradeshell
