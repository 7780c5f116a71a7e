// TMainWindowService: the main window's shared action list, image list and menu, handed to modules
// through IMainWindowService. Its hidden window listens for the login-expired message 0xE002 and
// then closes every link, tells the user (unless the lock screen is up) and restarts the program.
// Created once on the GUI thread, after the mailbox is installed; used on the GUI thread only.
#pragma once

#include "modules/InterfaceModule.h"

#include <tradeshell/services.h>

#include <functional>
#include <memory>

namespace tradeshell {

class TSysLog;

// The warning shown when the login has expired.
inline constexpr const char* kLoginExpiredText = "登录已失效,请重新登录!";

class TMainWindowService final : public TInterfaceModule<IMainWindowService> {
public:
    // Subscribes the service's window to 0xE002 with messageService (which must outlive it).
    explicit TMainWindowService(IMessageService& messageService);
    ~TMainWindowService() override;

    // The colour maskColor (0x00BBGGRR) becomes transparent. -1 and nothing added for a missing or
    // empty image; otherwise the next index, from 0.
    int32_t AddImage(const QImage* bitmap, uint32_t maskColor) override;
    QActionGroup* GetActionList() override { return m_actionList.get(); }
    QList<QIcon>* GetImageList() override { return m_imageList.get(); }
    QMenu* GetMainMenu() override { return m_mainMenu.get(); }

    // Wiring by start-up. Closes every server link (the network service's CloseAll).
    void SetCloseAllLinks(std::function<void()> closeAllLinks) { m_closeAllLinks = std::move(closeAllLinks); }
    // Whether the lock screen is showing.
    void SetLockScreenShowing(std::function<bool()> showing) { m_lockScreenShowing = std::move(showing); }
    // The log whose pending entries reach the disk before the restart.
    void SetLog(TSysLog* log) { m_log = log; }

protected:
    void HandleServiceMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;

private:
    void RestartForLogin();

    IMessageService& m_messageService;
    std::unique_ptr<QActionGroup> m_actionList;
    std::unique_ptr<QList<QIcon>> m_imageList;
    std::unique_ptr<QMenu> m_mainMenu;
    TMailHandle m_window = 0;

    std::function<void()> m_closeAllLinks;
    std::function<bool()> m_lockScreenShowing;
    TSysLog* m_log = nullptr;
};

} // namespace tradeshell
