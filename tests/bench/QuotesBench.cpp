// The quotes page under a fast market: the real Quotes module of build/demo/, loaded by the module
// service, its page shown on the offscreen platform, its market link fed by tradeshell-sim --demo
// (one step every 2 ms and every 1 ms, the simulator's fastest) and by a feeder of the benchmark's own
// for rates beyond what the simulator's twenty contracts give. A probe on the same link counts the
// quotes that arrive and the newest step; the page's data-store keys "Quotes.Received" and
// "Quotes.Step" say what it has taken in and shown. A 10 ms timer on the GUI thread shows how long
// the GUI is held.
#include "Bench.h"
#include "GuiBench.h"

#include "messages/MessageBoxes.h"
#include "messages/MessageService.h"
#include "messages/qt/QtMailbox.h"
#include "modules/ModuleService.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "net/TCPService.h"
#include "sim/SimHarness.h"
#include "skins/SkinService.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <DemoProtocol.h>
#include <tradeshell/helpers.h>
#include <tradeshell/module.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell::bench {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kSettle = 2s;
constexpr auto kMeasured = 10s;

// Sees every update the link delivers, before or after the page (same GUI thread).
class TProbe final : public TModuleObject<ITCP_RecvNotify> {
public:
    void Receive(ISocketPacket* packet) override
    {
        const std::string_view body(reinterpret_cast<const char*>(packet->BodyPtr()), size_t(packet->BodySize()));
        auto plain = demo::FromWire(body, packet->HeaderPtr()[kHdrCompress] == '1');
        auto update = plain ? demo::UnpackQuoteUpdate(*plain) : std::nullopt;
        if (!update) return;
        quotes += update->Quotes.size();
        step = update->Tick;
    }
    uint64_t quotes = 0;
    uint32_t step = 0;
};

// A market server of the benchmark's own: the demo protocol's snapshot of twenty contracts, then
// updates of ten moved contracts each, as many packets as the rate asks, paced every millisecond.
class TFeeder {
public:
    explicit TFeeder(int quotesPerSecond)
        : m_rate(quotesPerSecond), m_server([this](int fd) { Serve(fd); })
    {
    }
    ~TFeeder()
    {
        m_stop = true;
        m_server.Stop();
    }
    uint16_t Port() const { return uint16_t(m_server.Port()); }

private:
    static void SendPacket(int fd, uint16_t id, const std::string& plain)
    {
        demo::TWireBody wire = demo::ToWire(plain);
        std::string packet(8, '\0');
        packet[0] = char(wire.Bytes.size() & 0xFF);
        packet[1] = char(wire.Bytes.size() >> 8);
        packet[2] = char(id & 0xFF);
        packet[3] = char(id >> 8);
        packet[5] = wire.Compressed ? char(0x80) : 0;
        test::SendText(fd, packet + wire.Bytes);
    }

    void Serve(int fd)
    {
        char header[8];
        if (::recv(fd, header, sizeof header, MSG_WAITALL) != 8) return; // the snapshot request
        demo::TQuoteSnapshot snapshot{1, {}};
        for (int i = 0; i < 20; ++i) {
            demo::TQuote quote{"f" + std::to_string(2600 + i), 500000, 0, 499900, 500100, 0, 93000000};
            snapshot.Quotes.push_back({quote, "合约" + std::to_string(i), 500000});
        }
        SendPacket(fd, demo::kQuoteSnapshot, demo::Pack(snapshot));

        uint32_t step = 1;
        uint64_t sent = 0;
        const auto start = Clock::now();
        while (!m_stop) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            while (!m_stop && double(sent) < elapsed * m_rate) {
                demo::TQuoteUpdate update{++step, {}};
                for (int k = 0; k < 10; ++k) {
                    demo::TQuote quote = snapshot.Quotes[size_t((step + uint32_t(k) * 2) % 20)].Quote;
                    quote.Change = int32_t(step % 200) - 100;
                    quote.Last += quote.Change;
                    quote.Volume = step;
                    update.Quotes.push_back(quote);
                }
                SendPacket(fd, demo::kQuoteUpdate, demo::Pack(update));
                sent += update.Quotes.size();
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    const int m_rate;
    std::atomic<bool> m_stop{false};
    test::TLoopbackServer m_server;
};

class TMarketFraming final : public TModuleObject<ITCP_PacketSize> {
public:
    int32_t HeaderSize() override { return kPacketHeaderSize; }
    int32_t RecordSize(uint16_t) override { return -1; }
};

int64_t StoreNumber(TModuleService& modules, const char* key)
{
    const std::string text = modules.DataStore().GetString(key);
    return text.empty() ? 0 : std::stoll(text);
}

// One run: the page fed from the market server on port, measured for kMeasured.
void MeasurePage(const char* title, uint16_t port, double stepMs)
{
    std::printf("  %s:\n", title);
    TQtMailbox mailbox;
    SetMailbox(&mailbox);
    TSilentBoxes boxes;
    SetMessageBoxes(&boxes);
    {
        test::TTempDir dir;
        // The trade entry points at a port nobody listens on; only the market link matters here.
        dir.WriteGbk("Network.xml", "<Network><S Kind=\"Market\" Name=\"行情\" ShortName=\"行情\"><Host IP=\"127.0.0.1\" Port=\"" +
                                        std::to_string(port) + "\"/></S></Network>");
        TMessageService messages{&mailbox};
        TModuleService modules(dir.Dir(), std::vector<std::string>{});
        TSkinService skins(dir.PathOf("Skins/"), dir.PathOf("Users/"));
        modules.SetSkinService(&skins);
        modules.SetMessageService(&messages);
        TPacketPool pool;
        TNetworkService network(&pool);
        network.SetConfig(&modules.ConfigHolder());
        network.Load(dir.PathOf("Network.xml"), modules.ConfigHolder(), modules.DataStore());
        modules.SetNetworkService(&network);
        TProbe probe;
        TTCPService* link = network.GetLink("Market");
        link->RegisterProtocol(probe.AsInterface(), demo::kQuoteUpdate);
        if (!modules.LoadModule(TRADESHELL_DEMO_DIR "Modules/Quotes/Quotes.so", "Dll", false)) {
            std::printf("    the Quotes module did not load\n");
        } else {
            std::unique_ptr<QWidget> page(QueryAs<IModuleFrame>(modules.FindModule("Quotes"))->FormClass()->CreateForm());
            page->resize(900, 600);
            page->show();

            // Each tick also looks how far the page's shown step trails the newest step the link delivered.
            double worstLagMs = 0;
            TTimerLateness timer([&] {
                const double lag = double(int64_t(probe.step) - StoreNumber(modules, "Quotes.Step")) * stepMs;
                worstLagMs = std::max(worstLagMs, lag);
            });
            RunEventsFor(kSettle);
            const uint64_t arrivedBefore = probe.quotes;
            const int64_t takenBefore = StoreNumber(modules, "Quotes.Received");
            timer.Measure(true);
            const auto start = Clock::now();
            RunEventsFor(kMeasured);
            timer.Measure(false);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            timer.Stop();
            // The page publishes at its own 100 ms pace; give it one more round before counting.
            RunEventsFor(200ms);
            const double arrived = double(probe.quotes - arrivedBefore) / seconds;
            const double taken = double(StoreNumber(modules, "Quotes.Received") - takenBefore) / seconds;
            const double p99 = Percentile(timer.LateMs(), 0.99);
            std::printf("    quotes arriving %.0f/s, taken in by the page %.0f/s (%.1f %%); shown step at most %.0f ms "
                        "behind the link %s\n",
                        arrived, taken, arrived > 0 ? 100.0 * taken / arrived : 0.0, worstLagMs,
                        worstLagMs < 1000 ? "(none queued past a second)" : "(queued past a second)");
            std::printf("    10 ms timer lateness over %zu ticks: p50 %.3f ms, p99 %.3f ms, max %.3f ms  (goal: p99 "
                        "under 16 ms) %s\n",
                        timer.LateMs().size(), Percentile(timer.LateMs(), 0.5), p99, timer.Worst(),
                        p99 < 16.0 ? "met" : "NOT met");
        }
        network.CloseAll();
        QApplication::processEvents();
        modules.SetNetworkService(nullptr);
    }
    SetMessageBoxes(nullptr);
    SetMailbox(nullptr);
}

} // namespace

void RunQuotesBenchmark()
{
    TBenchApplication application;
    std::printf("The quotes page (Modules/Quotes/Quotes.so, offscreen) under a market feed:\n");
    for (const char* tickMs : {"2", "1"}) {
        test::TSimProcess sim({"--demo", "--market", "0", "--seed", "7", "--tick-ms", tickMs});
        if (!sim.Started() || sim.Listeners().size() != 1) {
            std::printf("  tradeshell-sim did not start (%s)\n", TRADESHELL_SIM);
            return;
        }
        const std::string title = std::string("tradeshell-sim --demo --tick-ms ") + tickMs;
        MeasurePage(title.c_str(), sim.Port(0), std::stod(tickMs));
    }
    for (int rate : {20'000, 40'000}) {
        TFeeder feeder(rate);
        const std::string title = "the benchmark's feeder, " + std::to_string(rate) + " quotes/s in packets of ten";
        MeasurePage(title.c_str(), feeder.Port(), 10'000.0 / rate);
    }
}

} // namespace tradeshell::bench
