#include "MainWindow.h"

#include "Framework.h"

#include "messages/Mailbox.h"
#include "modules/ModuleService.h"
#include "net/NetworkService.h"
#include "startup/DebugSink.h"

#include <QShowEvent>
#include <QWidget>

namespace tradeshell {

namespace {

// A plain frameless window in place of the main window until Tfrm_Main joins the program.
class TPlainMainWindow final : public QWidget, private IMailReceiver {
public:
    TPlainMainWindow()
    {
        setObjectName(QStringLiteral("frm_Main"));
        setWindowFlag(Qt::FramelessWindowHint);
        resize(1200, 760);
        m_handle = Mailbox() ? Mailbox()->Register(this) : 0;
    }
    TMailHandle Handle() const { return m_handle; }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (m_shown) return;
        m_shown = true;
        if (DebugSinkEnabled()) DebugOutput(kMainWindowShownLine);
    }

private:
    intptr_t HandleMessage(uint32_t, intptr_t, intptr_t) override { return 0; }

    TMailHandle m_handle = 0;
    bool m_shown = false;
};

} // namespace

QWidget* CreateMainWindow(TFramework& framework)
{
    // INTEGRATION: Tfrm_Main(TMainWindowParams) replaces this body.
    auto* window = new TPlainMainWindow;
    if (framework.modules) framework.modules->SetMainWindow(window->Handle());
    if (framework.network) framework.network->SetMainWindow(window->Handle());
    framework.mainWindow = window;
    window->show();
    return window;
}

} // namespace tradeshell
