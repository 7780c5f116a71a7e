// A program folder with the demo installation's system and news modules, loaded by the shell's
// module service and connected to the real tradeshell-sim in demo mode.
#pragma once

#include "modules/ModuleTestSupport.h"
#include "sim/DemoClient.h"

#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"

#include <tradeshell/tradeshell.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tradeshell::test {

// The application for the tests that open windows, on the offscreen platform.
inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "demo_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the modules' libraries it met are closed by then.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The visible top-level window of that object name; nullptr for none.
inline QWidget* ShownWindow(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

template <class Widget>
Widget* Child(QWidget* window, const char* name)
{
    Widget* child = window->findChild<Widget*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

class DemoModulesTest : public ModuleServiceTest {
protected:
    // simArgs: more options of the simulator's demo mode; parameters: the program's command line.
    void StartDemo(std::vector<std::string> simArgs = {}, const std::vector<std::string>& parameters = {})
    {
        sim = std::make_unique<TSimProcess>(DemoArgs(std::move(simArgs)));
        ASSERT_TRUE(sim->Started()) << sim->Stderr();
        WriteNetwork(sim->Port(0));
        Install(TRADESHELL_DEMO_DIR "SysModule.so", "SysModule.so");
        Start(parameters);
        network = std::make_unique<TNetworkService>(&pool);
        network->Load(dir.PathOf("Network.xml"), service->ConfigHolder(), service->DataStore());
        service->SetNetworkService(network.get());
        ASSERT_TRUE(service->LoadModule(dir.PathOf("SysModule.so"), "Dll", true)) << service->LastError();
    }
    void TearDown() override
    {
        if (service) service->SetNetworkService(nullptr);
        network.reset(); // its links stop before the mailbox goes
    }

    void WriteNetwork(uint16_t tradePort) const
    {
        dir.WriteGbk("Network.xml",
                     "<Network><Trade Kind=\"Trade\" Name=\"交易服务器\" ShortName=\"交易\" Main=\"True\" ShowTray=\"False\""
                     " RandomMode=\"False\" AutoConnectTime=\"3000\" ConnectTimeOut=\"3000\" ReadTimeOut=\"5000\""
                     " KeepOnLine=\"15000\"><Host WAY=\"电信\" IP=\"127.0.0.1\" Port=\"" +
                         std::to_string(tradePort) + "\"/></Trade></Network>");
    }
    void WriteAutoLogin(const std::string& trader, const std::string& password) const
    {
        dir.WriteBytes("Demo.ini", "[Login]\nAutoTraderID=" + trader + "\nAutoPassword=" + password + "\n");
    }
    void InstallNews()
    {
        Install(TRADESHELL_DEMO_DIR "Modules/News/News.so", "Modules/News/News.so");
        ASSERT_TRUE(service->LoadModule(dir.PathOf("Modules/News/News.so"), "Dll", false)) << service->LastError();
    }

    // Runs the mailbox (packets reach modules through it) until done holds or the budget is spent.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds budget)
    {
        const auto end = std::chrono::steady_clock::now() + budget;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            mailbox.RunFor(std::chrono::milliseconds(20));
        }
        return true;
    }

    template <class Interface>
    Interface* Find(const char* module) const
    {
        return QueryAs<Interface>(service->FindModule(module));
    }
    ITCP_Service* Trade() const { return service->GetLink("Trade"); }

    std::unique_ptr<TSimProcess> sim;
    TPacketPool pool;
    std::unique_ptr<TNetworkService> network;
};

} // namespace tradeshell::test
