// SoakModule.so: the module that tradeshell-soak loads through the module service. It connects the
// trade and market links, sends numbered packets on both from a thread of its own (as a module
// that sends requests keeps them off the GUI thread) and counts the numbered pushes and echoes that
// come back, connection by connection.
#include "SequenceLedger.h"
#include "SoakBody.h"
#include "SoakControl.h"

#include <tradeshell/tradeshell.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

namespace {

using namespace tradeshell;
using namespace tradeshell::soak;

IModuleService* g_service = nullptr;

// One link's provider: the header size, the packets of the soak's ids and the link's state changes.
class TSoakLink final : public TModuleObject<ITCP_RecvNotify, ITCP_StateNotify, ITCP_PacketSize> {
public:
    // Link threads: the shell's own header, and no records of a fixed size.
    int32_t HeaderSize() override { return kPacketHeaderSize; }
    int32_t RecordSize(uint16_t) override { return -1; }
    // GUI thread.
    void Receive(ISocketPacket* packet) override
    {
        Guard([&] {
            if (!packet) return;
            const std::optional<TSoakBody> body = ReadSoakBody(packet->BodyPtr(), size_t(packet->BodySize()));
            if (!body || body->Connection == 0) {
                ++m_foreign;
                return;
            }
            (packet->GetProtocolID() == kSoakPushID ? m_pushes : m_echoes).Observe(body->Connection, body->Sequence);
        });
    }
    // Any thread.
    void StateChanged(uint8_t state, const char*) override
    {
        if (state == kLinkConnected) ++m_connected;
    }

    // The sending thread: the next numbered packet, when the link is up. A number is used up only
    // when the link accepted its packet.
    void SendNext()
    {
        if (!m_link || !m_link->Connected()) return;
        ISocketPacket* packet = m_link->GetPacket(int32_t(kSoakBodySize));
        if (!packet) return;
        packet->SetProtocolID(kSoakEchoID);
        WriteSoakBody(packet->BodyPtr(), {0, m_nextSequence});
        if (m_link->Send(packet)) {
            ++m_nextSequence;
            ++m_sent;
        }
        packet->Release();
    }

    void Attach(ITCP_Service* link)
    {
        m_link = link;
        link->AddModule(AsInterface());
        link->RegisterProtocol(AsInterface(), kSoakPushID);
        link->RegisterProtocol(AsInterface(), kSoakEchoID);
    }
    ITCP_Service* Link() const { return m_link; }

    TSoakLinkFigures Figures() const
    {
        TSoakLinkFigures figures;
        figures.Sent = m_sent.load();
        figures.Foreign = m_foreign;
        figures.Connected = m_connected.load();
        figures.Pushes = SeriesFigures(m_pushes);
        figures.Echoes = SeriesFigures(m_echoes);
        return figures;
    }

private:
    static TSoakSeriesFigures SeriesFigures(const TSequenceLedger& ledger)
    {
        return {ledger.Received(), ledger.Lost(), ledger.Duplicated(), ledger.OutOfOrder(), ledger.Connections()};
    }

    ITCP_Service* m_link = nullptr;
    TSequenceLedger m_pushes{TSequenceLedger::TStart::FromOne};
    TSequenceLedger m_echoes{TSequenceLedger::TStart::FromFirstSeen};
    uint64_t m_foreign = 0;
    std::atomic<uint64_t> m_connected{0};
    std::atomic<uint64_t> m_sent{0};
    uint64_t m_nextSequence = 1; // sending thread
};

class TSoakModule final : public TModuleObject<IModule, ISoakControl> {
public:
    ~TSoakModule() { StopTraffic(); }

    void ModuleName(IStringSink* out) override { out->SetText("Soak", 4); }

    bool StartTraffic(uint32_t rate) override
    {
        return Guard(false, [&] {
            StopTraffic();
            for (int i = 0; i < kSoakLinkCount; ++i) {
                if (!m_links[i].Link()) {
                    ITCP_Service* link = g_service->GetLink(kSoakLinkKinds[i]);
                    if (!link) {
                        const std::string text = std::string("压力测试模块:没有[") + kSoakLinkKinds[i] + "]连接";
                        g_service->LogError(text.c_str());
                        return false;
                    }
                    m_links[i].Attach(link);
                }
                m_links[i].Link()->SetAutoReconnect(true);
                m_links[i].Link()->Connect(false);
            }
            std::lock_guard lock(m_mutex);
            m_stopping = false;
            m_sender = std::thread([this, rate] { RunSender(rate); });
            return true;
        });
    }
    void StopTraffic() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_sender.joinable()) m_sender.join();
    }
    void GetFigures(TSoakFigures* out) override
    {
        Guard([&] {
            if (!out) return;
            for (int i = 0; i < kSoakLinkCount; ++i) out->Links[i] = m_links[i].Figures();
        });
    }

private:
    // Sends in steps of 10 ms: rate / 100 packets on each link per step, the remainder spread over
    // the steps of a second.
    void RunSender(uint32_t rate)
    {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        uint64_t due = 0, done = 0;
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            m_wake.wait_for(lock, milliseconds(10));
            if (m_stopping) break;
            lock.unlock();
            due = uint64_t(duration<double>(steady_clock::now() - start).count() * rate);
            // After a long pause the packets are not made up for.
            if (due > done + rate) done = due - rate;
            for (; done < due; ++done)
                for (TSoakLink& link : m_links) Guard([&] { link.SendNext(); });
            lock.lock();
        }
    }

    TSoakLink m_links[kSoakLinkCount];
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = true;
    std::thread m_sender;
};

TSoakModule g_module;

} // namespace

TRADESHELL_MODULE_VERSION()

TRADESHELL_EXPORT void InitModule(tradeshell::IModuleService* service, int32_t* /*reserved*/)
{
    tradeshell::sdk::UseService(service);
    g_service = service;
    tradeshell::Guard([&] { service->RegisterModule(g_module.AsInterface()); });
}

static_assert(std::is_same_v<decltype(&InitModule), tradeshell::TInitModuleFunction>);
