// SysModule.so, the demo installation's system module. Its start check logs the trader in on the
// demo trade server: the login window (or the demo account of Demo.ini), the login on the trade
// link, and on success the keys the shell and the pages read. Pages open only after a login.
#include "LoginDialog.h"
#include "LoginSettings.h"
#include "Session.h"
#include "TradeLogin.h"

#include "DemoPackets.h"
#include "DemoText.h"

#include <tradeshell/tradeshell.h>

#include <QApplication>
#include <QTimer>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace tradeshell;
using namespace demosys;

IModuleService* g_service = nullptr;

// How often the trade clock is set again from the server's.
constexpr int kClockRefreshMs = 60 * 1000;

std::vector<std::string> Ways()
{
    std::vector<std::string> ways;
    if (TSystemConfig* config = g_service->GetConfig(); config && config->WayList)
        for (int32_t i = 0; i < config->WayList->Count(); ++i)
            if (const char* way = config->WayList->Item(i)) ways.emplace_back(way);
    return ways;
}

// Answers the link receives without a waiting request: the login after a reconnection and the
// clock asked by the timer.
class TTradeAnswers final : public TModuleObject<ITCP_RecvNotify> {
public:
    bool loggedIn = false;

    void Receive(ISocketPacket* packet) override
    {
        Guard([&] {
            const bool ok = std::string_view(reinterpret_cast<const char*>(packet->HeaderPtr() + kHdrReturnCode), 5) ==
                            demo::kOk;
            std::optional<std::string> body = demo::PlainBody(packet);
            if (!body) return;
            if (!ok) {
                // A refused login ends the session on this connection: the trader must know.
                if (loggedIn && packet->GetProtocolID() == demo::kLogin)
                    g_service->ShowStatusText(demo::GbkToUtf8(*body).c_str(), 1);
                return;
            }
            if (packet->GetProtocolID() == demo::kLogin) {
                if (auto answer = demo::UnpackLoginAnswer(*body)) PublishClock(g_service, answer->Clock);
            } else if (auto clock = demo::UnpackClock(*body)) {
                PublishClock(g_service, *clock);
            }
        });
    }
};

class TDemoSysModule final : public TModuleObject<IModule, ISysModule> {
public:
    TTradeLink trade;
    TTradeAnswers answers;

    void ModuleName(IStringSink* out) override { out->SetText("SysModule", 9); }

    bool Check() override
    {
        return Guard(false, [&] {
            m_message.clear();
            const bool ok = RunLogin();
            if (!ok && m_message.empty()) m_message = "登录失败";
            return ok;
        });
    }
    void GetMessage(IStringSink* out) override
    {
        if (!m_message.empty()) out->SetText(m_message.c_str(), int32_t(m_message.size()));
    }
    bool CanActivate(const char*) override { return answers.loggedIn; }

private:
    bool RunLogin()
    {
        if (!trade.Link()) {
            m_message = "Network.xml中没有交易服务器(Kind=\"Trade\"),无法登录!";
            return false;
        }
        const std::string programDir = Read([](IStringSink* s) { g_service->GetProgramDir(s); });
        // The folder of before the first login: a re-check must find the same Login.ini.
        if (m_userDir.empty()) m_userDir = Read([](IStringSink* s) { g_service->GetUserDir(s); });

        if (std::optional<TCredentials> account = ReadAutoLogin(programDir)) return TryLogin(*account, {});

        // A restarted copy gets the trader id as parameter 2 and the password handed over.
        std::string refusal;
        TRunParams params{};
        g_service->GetRunParams(&params);
        const TCredentials handedOver{params.Param2 ? params.Param2 : "",
                                      Read([](IStringSink* s) { g_service->GetString("Trade.PWD", s); })};
        if (!handedOver.TraderID.empty() && !handedOver.Password.empty()) {
            if (TryLogin(handedOver, {})) return true;
            refusal = m_message;
        }
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            if (refusal.empty()) m_message = "没有图形界面,无法显示登录窗口!";
            return false;
        }
        return LoginWithWindow(handedOver.TraderID, refusal);
    }

    bool LoginWithWindow(const std::string& traderID, const std::string& refusal)
    {
        const TRemembered remembered = ReadRemembered(m_userDir);
        TSystemConfig* config = g_service->GetConfig();
        TfrmLogin window(config && config->AppTitle ? config->AppTitle : "登录", Ways(), !config || config->DispWayFlag);
        window.SetTraderID(traderID.empty() ? remembered.TraderID : traderID);
        std::string way = remembered.Way;
        if (way.empty() && config && config->DefaultWay) way = config->DefaultWay;
        window.SetWay(way);
        if (!refusal.empty()) window.ShowRefusal(refusal);
        while (window.exec() == QDialog::Accepted) {
            if (TryLogin(window.Credentials(), window.Way())) return true;
            window.ShowRefusal(m_message);
        }
        m_message = "已取消登录,系统退出。";
        return false;
    }

    bool TryLogin(const TCredentials& credentials, const std::string& way)
    {
        const TLoginOutcome outcome = trade.Login(credentials);
        if (!outcome.Ok) {
            m_message = outcome.Message;
            g_service->LogError(("交易员[" + credentials.TraderID + "]登录失败:" + outcome.Message).c_str());
            return false;
        }
        PublishLogin(g_service, credentials, outcome);
        if (std::optional<demo::TClock> clock = trade.RequestClock()) PublishClock(g_service, *clock);
        WriteRemembered(m_userDir, {credentials.TraderID, way});
        g_service->LogInfo(("交易员[" + credentials.TraderID + "]登录成功").c_str());
        answers.loggedIn = true;
        StartClockRefresh();
        return true;
    }

    void StartClockRefresh()
    {
        if (m_clockTimer || !QCoreApplication::instance()) return;
        // Owned here rather than by the application: its code lives in this library.
        m_clockTimer = std::make_unique<QTimer>();
        QObject::connect(m_clockTimer.get(), &QTimer::timeout, [this] {
            ITCP_Service* link = trade.Link();
            if (!link->Connected()) return;
            if (ISocketPacket* packet = link->GetPacket(0)) {
                demo::FillPacket(packet, demo::kClock, {});
                link->Send(packet);
                packet->Release();
            }
        });
        m_clockTimer->start(kClockRefreshMs);
    }

    std::string m_message;
    std::string m_userDir;
    std::unique_ptr<QTimer> m_clockTimer;
};

TDemoSysModule g_module;

} // namespace

TRADESHELL_MODULE_VERSION()

TRADESHELL_EXPORT void InitSysModule(tradeshell::IModuleService* service, int32_t* /*reserved*/)
{
    tradeshell::sdk::UseService(service);
    g_service = service;
    tradeshell::Guard([&] {
        service->RegisterModule(g_module.AsInterface());
        static constexpr uint16_t kAnswers[] = {demo::kLogin, demo::kClock};
        if (g_module.trade.Attach(service))
            g_module.trade.Link()->RegisterProtocols(g_module.answers.AsInterface(), kAnswers, 2);
    });
}

static_assert(std::is_same_v<decltype(&InitSysModule), tradeshell::TInitModuleFunction>);
