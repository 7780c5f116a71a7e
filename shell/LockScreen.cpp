/*
 * Runs a whole lock inside one call of Lock. TLockState's Begin comes first and turns a second
 * caller away; then the modules are told, the other windows are hidden and the lock window runs
 * its own event loop. Its accepted signal ends the lock state before exec returns, and the modules
 * hear of the unlock last.
 */
#include "LockScreen.h"

#include "LockCover.h"
#include "LockState.h"
#include "modules/ModuleService.h"
#include "modules/calls/ModuleCall.h"
#include "startup/SysLog.h"
#include "startup/WayOut.h"

#include <tradeshell/module.h>
#include <tradeshell/services.h>

#include <QActionGroup>

#include <memory>

namespace tradeshell {

namespace {

TSystemActionParams LockScreenParams(const QActionGroup& list, std::function<void()> handler)
{
    TSystemActionParams params;
    params.caption = "锁屏";
    params.name = "LockScreen";
    params.helpKeyword = "SysMenu";
    // Counted before the new action is created, so it is not included: 5 actions in the list give
    // tag 4, an empty list gives -1.
    params.tag = int(list.actions().size()) - 1;
    params.handler = std::move(handler);
    return params;
}

} // namespace

TModuleLockScreen::TModuleLockScreen(IMainWindowService& mainWindow, TModuleService& modules, ISkinService* skin)
    : m_modules(modules),
      m_skin(skin),
      m_action(CreateSystemAction(*mainWindow.GetActionList(),
                                  LockScreenParams(*mainWindow.GetActionList(), [this] { Lock(kActionStarter); })))
{
}

void TModuleLockScreen::NotifyModules(bool locked)
{
    TModuleList& list = m_modules.LockModules();
    for (int i = 0; i < list.Count(); ++i) {
        IInterface* object = list.Get(i);
        if (!object) continue;
        TModuleFailure failure;
        auto onFailure = [&failure](TModuleFailure&& reported) { failure = std::move(reported); };
        void* found = nullptr;
        int32_t answer = kResultNoInterface;
        // A module without the interface leaves passed true and is skipped with no log line; only
        // a failed ModuleCall, here or in the notice below, is logged.
        bool passed = ModuleCall([&] { answer = object->QueryInterface(IModuleLockNotify::IID, &found); }, onFailure);
        if (passed && answer == kResultOk && found) {
            auto* notify = static_cast<IModuleLockNotify*>(found);
            passed = ModuleCall([&] { notify->ScreenLocked(locked); }, onFailure);
        }
        if (!passed && m_modules.Log()) m_modules.Log()->Error(failure.Text());
    }
    m_modules.UnlockModules();
}

bool TModuleLockScreen::Lock(std::string_view startedBy)
{
    TLockState& state = TLockState::Instance();
    // Must come before the notice to the modules: a lock that one of them asks for from
    // ScreenLocked then finds the state taken and gets false.
    if (!state.Begin(startedBy)) return false;
    NotifyModules(true);

    TLockCover cover;
    auto window = std::make_unique<TfrmLockScreen>(
        TLockScreenSetup{m_modules.ProgramDir(), &m_modules.DataStore(), m_skin});
    m_window = window.get();
    cover.SetLockWindow(window.get());
    // Ends the lock as soon as the window accepts, so that what waits for the unlock (boxes that
    // modules raised meanwhile run their own loops above this one) can go on.
    QObject::connect(window.get(), &QDialog::accepted, &state, [&state] { state.End(); });
    const int result = window->exec();
    // Destroyed before the modules hear of the unlock; m_window is a QPointer and turns null with
    // it, so Window() answers nullptr again.
    window.reset();
    if (result != QDialog::Accepted) {
        if (m_modules.Log()) m_modules.Log()->Flush();
        LeaveProcess("lock screen: the lock window closed without the password", 0);
    }
    cover.Restore();
    NotifyModules(false);
    return true;
}

} // namespace tradeshell
