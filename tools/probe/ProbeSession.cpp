#include "ProbeSession.h"

#include "PortTexts.h"
#include "ProbeActions.h"
#include "ProbeModule.h"
#include "StatusBarReceiver.h"

#include "messages/MessageTexts.h"
#include "messages/PlainMailbox.h"
#include "net/HostAddress.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "net/TCPService.h"
#include "startup/DataProvider.h"
#include "startup/SysLog.h"
#include "startup/StartSettings.h"
#include "startup/SystemConfig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace tradeshell {

namespace {

using TClock = std::chrono::steady_clock;

// Some slack beyond ConnectTimeOut for a race to release its hosts and report.
constexpr std::chrono::milliseconds kRaceReportSlack{3000};

// The message for a kind that Network.xml lacks, naming the kinds it has.
std::string UnknownKindMessage(TNetworkService& network, const std::string& path, const std::string& kind)
{
    if (network.ServerCount() == 0) return "网络配置文件[" + path + "]中没有任何服务器!";
    std::string kinds;
    for (int i = 0; i < network.ServerCount(); ++i) {
        const TServerItem* entry = network.ServerItem(i);
        kinds += std::string("[") + (entry->Kind ? entry->Kind : "") + "]";
    }
    return "网络配置文件[" + path + "]中没有类型为[" + kind + "]的服务器!已有的类型:" + kinds;
}

// Why a race tried no host.
const char* EmptyRaceNote(const TServerItem& entry)
{
    return entry.HostCount == 0 ? "the server entry has no hosts"
                                : "no host was tried: none of the way DefaultWay with an IP";
}

} // namespace

TProbeSession::TProbeSession(const TProbeOptions& options, TProbeOutput& output, std::FILE* errors)
    : m_options(options), m_output(output), m_errors(errors)
{
}

TJson TProbeSession::RaceLine(const TServerItem& entry, const std::vector<TRaceHostRecord>& race,
                              const TPortTexts& ports, int32_t retry)
{
    TJson hosts = TJson::array();
    for (const TRaceHostRecord& record : race) {
        if (record.HostIndex < 0 || record.HostIndex >= entry.HostCount) continue;
        const THostItem& item = entry.Hosts[record.HostIndex];
        std::string address;
        int32_t port = 0;
        HostAddress(item, address, port);
        TJson host;
        host["host"] = record.HostIndex;
        host["WAY"] = item.WAY ? item.WAY : "";
        host["IP"] = address;
        host["Port"] = port;
        if (item.URL && item.URL[0]) host["URL"] = item.URL;
        host["connected"] = record.Connected;
        host["chosen"] = record.Chosen;
        if (!record.Finished) {
            host["error"] = "unfinished";
        } else if (!record.Connected) {
            host["error"] = record.Error;
            const std::string problem = ports.Problem(item, record.HostIndex);
            host["cause"] = problem.empty() ? record.Cause : problem;
        }
        host["ms"] = record.Milliseconds;
        hosts.push_back(std::move(host));
    }
    TJson line;
    line["event"] = "race";
    if (hosts.empty()) line["note"] = EmptyRaceNote(entry);
    line["hosts"] = std::move(hosts);
    line["retry"] = retry;
    return line;
}

TJson TProbeSession::LinkLine(const TServerItem& entry, const std::string& defaultWay, const TPortTexts& ports)
{
    TJson line;
    line["event"] = "link";
    line["Id"] = entry.Id;
    line["Kind"] = entry.Kind ? entry.Kind : "";
    line["Name"] = entry.Name ? entry.Name : "";
    line["HostCount"] = entry.HostCount;
    // As configured: the race skips hosts of another way than DefaultWay and hosts without an IP.
    line["DefaultWay"] = defaultWay;
    for (const auto& [key, value] :
         {std::pair{"ConnectTimeOut", entry.ConnectTimeOut}, {"ReadTimeOut", entry.ReadTimeOut},
          {"AutoConnectTime", entry.AutoConnectTime}, {"TryLoginTime", entry.TryLoginTime},
          {"KeepOnLine", entry.KeepOnLine}})
        line[key] = value;
    TJson hosts = TJson::array();
    for (int32_t i = 0; i < entry.HostCount; ++i) {
        const THostItem& item = entry.Hosts[i];
        TJson host;
        host["WAY"] = item.WAY ? item.WAY : "";
        host["IP"] = item.IP ? item.IP : "";
        host["URL"] = item.URL ? item.URL : "";
        host["Port"] = item.Port;
        if (const std::string problem = ports.Problem(item, i); !problem.empty()) host["PortError"] = problem;
        host["ConnectTimeOut"] = item.ConnectTimeOut;
        hosts.push_back(std::move(host));
    }
    line["Hosts"] = std::move(hosts);
    return line;
}

int TProbeSession::Run()
{
    const std::string& dir = m_options.ProgramDir;
    TPlainMailbox mailbox;
    SetMailbox(&mailbox);
    // Taken away only after the link is gone: its dispatch threads hand packets over to it.
    struct TMailboxInstalled {
        ~TMailboxInstalled() { SetMailbox(nullptr); }
    } installed;

    // The shell's own order: message texts, the start settings (without command-line parameters),
    // log, packet pool, network configuration.
    LoadMessageTexts(dir);
    std::optional<TStartSettings> settings;
    try {
        settings.emplace(ReadStartSettings(dir, {}));
    } catch (const std::exception& e) {
        std::fprintf(m_errors, "tradeshell-probe: %s\n", e.what());
        return kConfigurationError;
    }
    TSystemConfigHolder* config = settings->config.get();
    TSysLog log(TSysLog::PrefixForProgramDir(dir));
    TPacketPool pool;
    TDataProvider store;
    TProbeModule module(m_output, m_options.HeaderLength, m_options.RecordSizes, m_options.Count,
                        m_options.KeepAlive);
    std::atomic<int> races{0};

    // Last, so that it goes first: stopping the link ends every thread that reaches the objects above.
    TNetworkService network(&pool);
    network.SetLog(&log);
    network.SetConfig(config);
    TStatusBarReceiver statusBar(m_output);
    const TMailHandle mainWindow = mailbox.Register(&statusBar);
    struct TUnregister {
        TPlainMailbox& mailbox;
        TMailHandle handle;
        ~TUnregister() { mailbox.Unregister(handle); }
    } unregister{mailbox, mainWindow};
    network.SetMainWindow(mainWindow);
    const std::string networkPath = dir + "Network.xml";
    try {
        network.Load(networkPath, *config, store);
    } catch (const std::exception& e) {
        std::fprintf(m_errors, "tradeshell-probe: %s\n", e.what());
        return kConfigurationError;
    }
    TTCPService* link = network.GetLink(m_options.Kind);
    if (!link) {
        std::fprintf(m_errors, "tradeshell-probe: %s\n",
                     UnknownKindMessage(network, networkPath, m_options.Kind).c_str());
        return kConfigurationError;
    }
    const TServerItem& entry = *link->GetServerItem();
    const TPortTexts ports(networkPath, entry.Id);
    link->SetRaceObserver([this, &entry, &ports, link, &races, &mailbox](const std::vector<TRaceHostRecord>& race) {
        m_output.Line(RaceLine(entry, race, ports, link->RetryCount()));
        ++races;
        mailbox.PostTask([] {}); // wakes a loop that waits for the report
    });
    m_output.Line(LinkLine(entry, config->Text(&TSystemConfig::DefaultWay), ports));

    IInterface* self = module.AsInterface();
    link->AddModule(self);
    for (uint16_t id : m_options.Registered) link->RegisterProtocol(self, id);
    if (m_options.KeepAlive) link->SetKeepAlive(true);
    if (m_options.AutoReconnect) {
        // Before the first Connect, so that a failed first attempt is followed by its pause.
        link->SetAutoReconnect(true);
        TJson line;
        line["event"] = "auto-reconnect";
        line["AutoReconnect"] = link->GetAutoReconnect();
        m_output.Line(line);
    }

    // Not Connect(true): it waits out ConnectTimeOut even when every host has already failed. The
    // race's report comes once the connection it chose is installed.
    const auto connectAndWait = [&]() {
        const int before = races.load();
        // A connected link runs no race: Connect only says so.
        if (link->Connected() || !link->Connect(false)) return false;
        const auto budget = std::chrono::milliseconds(std::max(entry.ConnectTimeOut, 0)) + kRaceReportSlack;
        return mailbox.RunUntil([&] { return races.load() > before; }, budget);
    };
    connectAndWait();
    const TClock::time_point raceEnded = TClock::now();

    TProbeActions(*link, m_options, m_output, mailbox, connectAndWait).Run();

    // With automatic reconnection the link is watched also when it did not connect at first.
    const bool listen = module.EverConnected() || m_options.AutoReconnect;
    if (listen) {
        const auto listenFor = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(m_options.DurationSeconds));
        const auto remaining = std::max(std::chrono::milliseconds(0),
                                        std::chrono::duration_cast<std::chrono::milliseconds>(
                                            raceEnded + listenFor - TClock::now()));
        mailbox.ProcessPending();
        if (!module.LimitReached()) mailbox.RunUntil([&] { return module.LimitReached(); }, remaining);
    }

    // Reaching state 1 counts, also when the server closed the connection at once.
    const bool connected = module.EverConnected();
    const char* reason = module.LimitReached() ? "count"
                         : connected || listen ? "duration"
                         : entry.HostCount == 0 ? "no hosts"
                                                 : "not connected";
    TJson end;
    end["event"] = "end";
    end["connected"] = connected;
    end["connectedAtEnd"] = link->Connected();
    end["received"] = module.Received();
    end["reason"] = reason;
    m_output.Close(end);
    link->SetRaceObserver({});
    return connected ? kConnected : kNotConnected;
}

} // namespace tradeshell
