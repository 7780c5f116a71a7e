/*
 * Holds the action list, image list and menu that modules share, and turns an expired login into a
 * program restart. The constructor subscribes the service's window handle; the message then
 * arrives in HandleServiceMessage, which runs RestartForLogin. The callbacks and the log are set
 * after construction, so the callbacks are tested before use.
 */
#include "MainWindowService.h"

#include "messages/MessageBoxes.h"
#include "startup/Restart.h"
#include "startup/SysLog.h"

#include <QActionGroup>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPixmap>

#include <exception>

namespace tradeshell {

TMainWindowService::TMainWindowService(IMessageService& messageService)
    : m_messageService(messageService),
      m_actionList(std::make_unique<QActionGroup>(nullptr)),
      m_imageList(std::make_unique<QList<QIcon>>()),
      m_mainMenu(std::make_unique<QMenu>())
{
    // A QActionGroup is exclusive by default, which would let only one checkable action stay
    // checked.
    m_actionList->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    m_window = GetWindowHandle();
    if (m_window != 0) m_messageService.AddListener(m_window, kServiceLoginExpired);
}

TMainWindowService::~TMainWindowService()
{
    // Unsubscribes first, while the handle has not yet been released.
    if (m_window != 0) m_messageService.RemoveListener(m_window);
    ReleaseWindowHandle();
}

int32_t TMainWindowService::AddImage(const QImage* bitmap, uint32_t maskColor)
{
    if (!bitmap || bitmap->isNull()) return -1;
    QImage image = bitmap->convertToFormat(QImage::Format_ARGB32);
    // Red sits in the low byte of maskColor: 0x000000FF gives qRgb(255, 0, 0). Alpha is left out
    // of the comparison below.
    const QRgb mask = qRgb(int(maskColor & 0xFF), int((maskColor >> 8) & 0xFF), int((maskColor >> 16) & 0xFF));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & RGB_MASK) == (mask & RGB_MASK)) line[x] = 0;
    }
    m_imageList->append(QIcon(QPixmap::fromImage(image)));
    return int32_t(m_imageList->size() - 1);
}

void TMainWindowService::HandleServiceMessage(uint32_t message, intptr_t, intptr_t)
{
    if (message == kServiceLoginExpired) RestartForLogin();
}

void TMainWindowService::RestartForLogin()
{
    // The process ends whatever fails on the way; a failure is only logged.
    auto step = [this](auto&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            if (m_log) m_log->Error(e.what());
        } catch (...) {
            if (m_log) m_log->Error("unknown exception");
        }
    };
    step([&] {
        if (m_closeAllLinks) m_closeAllLinks();
    });
    // A separate step, so that a failure while closing links does not suppress the warning; with
    // no lock-screen callback set, it is shown.
    step([&] {
        if (!(m_lockScreenShowing && m_lockScreenShowing())) ShowWarning(kLoginExpiredText);
    });
    RestartProgram({}, m_log);
}

} // namespace tradeshell
