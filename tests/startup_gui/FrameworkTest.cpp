// The framework's start in this process, on a copy of the sample installation: it returns with
// every service made and wired, the start-up keys stored, the lock-screen and re-login actions in the
// main-window service's list, and the wait cursor taken down again.
#include "ProgramRun.h"

#include "startup/gui/Framework.h"

#include "messages/Mailbox.h"
#include "messages/qt/QtMailbox.h"
#include "modules/ModuleService.h"
#include "modules/gui/MainWindowService.h"
#include "net/NetworkService.h"
#include "shell/LockScreen.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

std::string Stored(TModuleService& modules, const char* key)
{
    return Read([&](IStringSink* sink) { modules.GetString(key, sink); });
}

TEST(StartFramework, OnTheSampleInstallationReturnsWithEveryServiceWiredAndTheCursorBackToNormal)
{
    TTempDir dir;
    CopySampleInstallation(dir.PathOf("client/"));
    TQtMailbox mailbox;
    SetMailbox(&mailbox);
    {
        TFramework framework;
        framework.programDir = dir.PathOf("client/");
        framework.application = qApp;
        ASSERT_TRUE(StartFramework(framework, 0, nullptr));

        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        TModuleService& modules = *framework.modules;
        EXPECT_EQ(modules.Log(), framework.log.get());
        EXPECT_EQ(modules.NetworkService(), framework.network.get());
        EXPECT_EQ(framework.network->Log(), framework.log.get());
        EXPECT_EQ(modules.GetApplication(), qApp);
        EXPECT_EQ(Stored(modules, "ParentHandle"), "0");
        EXPECT_EQ(Stored(modules, "FirstParentHandle"), "0");
        EXPECT_EQ(Stored(modules, "SetInPluginFlag"), "0");
        // The system module's check ran (the passing fixture the copy got).
        EXPECT_EQ(Stored(modules, "Checks"), "SysModule;");
        ASSERT_NE(framework.reLogin, nullptr);
        const QList<QAction*> actions = framework.mainWindowService->GetActionList()->actions();
        ASSERT_GE(actions.size(), 2);
        // The lock-screen service comes before the re-login action, each with its action.
        EXPECT_EQ(actions[actions.size() - 2]->objectName(), "LockScreen");
        EXPECT_EQ(actions.back()->objectName(), "ReLogin");
        EXPECT_NE(framework.lockScreen, nullptr);
    }
    SetMailbox(nullptr);
}

} // namespace
} // namespace tradeshell::test
