#include "ProbeSession.h"

#include "ProbeModule.h"

#include "messages/MessageTexts.h"
#include "messages/PlainMailbox.h"
#include "net/HostAddress.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "net/TCPService.h"
#include "startup/DataProvider.h"
#include "startup/SysLog.h"
#include "startup/SystemConfig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>

namespace tradeshell {

namespace {

using TClock = std::chrono::steady_clock;

// Some slack beyond ConnectTimeOut for a race to release its hosts and report.
constexpr std::chrono::milliseconds kRaceReportSlack{3000};

std::string LastError(TTCPService& link)
{
    return Read([&](IStringSink* sink) { link.GetLastErrorText(sink); });
}

// The kinds of Network.xml, for the message about a kind it lacks.
std::string KindList(TNetworkService& network)
{
    std::string kinds;
    for (int i = 0; i < network.ServerCount(); ++i) {
        const TServerItem* entry = network.ServerItem(i);
        if (!kinds.empty()) kinds += ", ";
        kinds += std::string("\"") + (entry->Kind ? entry->Kind : "") + "\"";
    }
    return kinds.empty() ? "none" : kinds;
}

} // namespace

TProbeSession::TProbeSession(const TProbeOptions& options, TProbeOutput& output, std::FILE* errors)
    : m_options(options), m_output(output), m_errors(errors)
{
}

TJson TProbeSession::RaceLine(const TServerItem& entry, const std::vector<TRaceHostRecord>& race)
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
            host["cause"] = record.Cause;
        }
        host["ms"] = record.Milliseconds;
        hosts.push_back(std::move(host));
    }
    TJson line;
    line["event"] = "race";
    line["hosts"] = std::move(hosts);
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

    // The shell's own order: message texts, configuration with the Custom.ini overrides, log,
    // packet pool, network configuration.
    LoadMessageTexts(dir);
    std::unique_ptr<TSystemConfigHolder> config;
    try {
        config = std::make_unique<TSystemConfigHolder>(dir);
        config->ApplyCustomOverrides();
    } catch (const std::exception& e) {
        std::fprintf(m_errors, "tradeshell-probe: %s\n", e.what());
        return kConfigurationError;
    }
    TSysLog log(TSysLog::PrefixForProgramDir(dir));
    TPacketPool pool;
    TDataProvider store;
    TProbeModule module(m_output, m_options.HeaderLength, m_options.RecordSizes, m_options.Count);
    std::atomic<int> races{0};

    // Last, so that it goes first: stopping the link ends every thread that reaches the objects above.
    TNetworkService network(&pool);
    network.SetLog(&log);
    network.SetConfig(config.get());
    try {
        network.Load(dir + "Network.xml", *config, store);
    } catch (const std::exception& e) {
        std::fprintf(m_errors, "tradeshell-probe: %s\n", e.what());
        return kConfigurationError;
    }
    TTCPService* link = network.GetLink(m_options.Kind);
    if (!link) {
        std::fprintf(m_errors, "tradeshell-probe: %sNetwork.xml has no server entry of Kind \"%s\" (its kinds: %s)\n",
                     dir.c_str(), m_options.Kind.c_str(), KindList(network).c_str());
        return kConfigurationError;
    }
    const TServerItem& entry = *link->GetServerItem();
    link->SetRaceObserver([this, &entry, &races, &mailbox](const std::vector<TRaceHostRecord>& race) {
        m_output.Line(RaceLine(entry, race));
        ++races;
        mailbox.PostTask([] {}); // wakes a loop that waits for the report
    });

    TJson start;
    start["event"] = "link";
    start["Id"] = entry.Id;
    start["Kind"] = entry.Kind ? entry.Kind : "";
    start["Name"] = entry.Name ? entry.Name : "";
    start["HostCount"] = entry.HostCount;
    // As configured: the race skips hosts of another way than DefaultWay and hosts without an IP.
    start["DefaultWay"] = config->Text(&TSystemConfig::DefaultWay);
    TJson hosts = TJson::array();
    for (int32_t i = 0; i < entry.HostCount; ++i) {
        const THostItem& item = entry.Hosts[i];
        TJson host;
        host["WAY"] = item.WAY ? item.WAY : "";
        host["IP"] = item.IP ? item.IP : "";
        host["URL"] = item.URL ? item.URL : "";
        host["Port"] = item.Port;
        host["ConnectTimeOut"] = item.ConnectTimeOut;
        hosts.push_back(std::move(host));
    }
    start["Hosts"] = std::move(hosts);
    m_output.Line(start);

    IInterface* self = module.AsInterface();
    link->AddModule(self);
    for (uint16_t id : m_options.Registered) link->RegisterProtocol(self, id);

    // Not Connect(true): it waits out ConnectTimeOut even when every host has already failed. The
    // race's report comes once the connection it chose is installed.
    if (link->Connect(false)) {
        const auto raceBudget = std::chrono::milliseconds(std::max(entry.ConnectTimeOut, 0)) + kRaceReportSlack;
        mailbox.RunUntil([&] { return races.load() > 0; }, raceBudget);
    }
    const bool connected = link->Connected();

    const char* reason = "not connected";
    if (connected) {
        const TClock::time_point connectedAt = TClock::now();
        SendPackets(*link);
        const auto listenFor = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(m_options.DurationSeconds));
        const auto remaining = std::max(std::chrono::milliseconds(0),
                                        std::chrono::duration_cast<std::chrono::milliseconds>(
                                            connectedAt + listenFor - TClock::now()));
        mailbox.ProcessPending();
        if (!module.LimitReached()) mailbox.RunUntil([&] { return module.LimitReached(); }, remaining);
        reason = module.LimitReached() ? "count" : "duration";
    }

    TJson end;
    end["event"] = "end";
    end["connected"] = connected;
    end["received"] = module.Received();
    end["reason"] = reason;
    m_output.Close(end);
    link->SetRaceObserver({});
    return connected ? kConnected : kNotConnected;
}

void TProbeSession::SendPackets(TTCPService& link)
{
    for (const TProbePacket& request : m_options.Packets) {
        TJson line;
        line["event"] = request.Wait ? "answer" : "sent";
        line["ProtocolID"] = TProbeOutput::ProtocolIdText(request.ProtocolID);
        line["DataSize"] = request.Body.size();
        ISocketPacket* packet = link.GetPacket(int32_t(request.Body.size()));
        if (!packet) {
            line["ok"] = false;
            line["error"] = LastError(link);
            m_output.Line(line);
            continue;
        }
        packet->SetProtocolID(request.ProtocolID);
        if (!request.Body.empty()) std::memcpy(packet->BodyPtr(), request.Body.data(), request.Body.size());
        if (request.Wait) {
            ISocketPacket* answer = link.GetPacket(0);
            const bool ok = answer && link.SendAndWait(packet, answer);
            line["ok"] = ok;
            if (ok) line["answer"] = TProbeOutput::PacketFields(*answer);
            else line["error"] = LastError(link);
            if (answer) answer->Release();
        } else {
            const bool ok = link.Send(packet);
            line["ok"] = ok;
            if (!ok) line["error"] = LastError(link);
        }
        packet->Release();
        m_output.Line(line);
        // Packets that arrived meanwhile are shown before the next send.
        if (TMailbox* mailbox = Mailbox()) mailbox->ProcessPending();
    }
}

} // namespace tradeshell
