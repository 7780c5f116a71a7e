// The GUI thread under a market feed: the main window with its real status bar (the two link lamps)
// over a temporary program folder whose links point at tradeshell-sim, the market link streaming
// 20 000 packets per second to a module that writes each packet into a label of the window, and a
// 10 ms timer whose lateness shows how long the GUI thread is held.
#include "Bench.h"
#include "GuiBench.h"

#include "messages/MessageBoxes.h"
#include "messages/MessageService.h"
#include "messages/qt/QtMailbox.h"
#include "modules/ModuleService.h"
#include "modules/gui/MainWindowService.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "net/TCPService.h"
#include "shell/MainStatusBar.h"
#include "shell/MainWindow.h"
#include "sim/SimHarness.h"
#include "skins/SkinService.h"
#include "support/TempDir.h"

#include <tradeshell/helpers.h>
#include <tradeshell/tcp.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace tradeshell::bench {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint16_t kStreamId = 0x2001;
constexpr int kFeedRate = 20'000;
constexpr auto kSettle = 1s;
constexpr auto kMeasured = 10s;

// No module pages: the window's own parts are what is measured.
class TNoPages final : public IMainPages {
public:
    void BuildPages(Tfrm_Main&) override {}
    void BuildSystemMenu(Tfrm_Main&) override {}
    void ResizeActivePage(Tfrm_Main&) override {}
    QAbstractButton* FindTitleButton(Tfrm_Main&, std::string_view) override { return nullptr; }
    void Release(Tfrm_Main&) override {}
};

// The framing for both links: it reports a 32-byte header, and the same answer for every packet
// id.
class TFramerModule final : public TModuleObject<ITCP_PacketSize> {
public:
    int32_t HeaderSize() override { return 32; }
    int32_t RecordSize(uint16_t) override { return -1; }
};

// A quote page's part: every packet's first body word goes into the label.
class TQuoteModule final : public TModuleObject<ITCP_RecvNotify> {
public:
    void Receive(ISocketPacket* packet) override
    {
        // Counted before the checks, so the delivered rate includes packets that do not reach the
        // label.
        ++received;
        // The loop below reads 8 bytes, so a shorter body must not get there.
        if (!label || packet->BodySize() < 8) return;
        uint64_t sequence = 0;
        const auto* body = static_cast<const unsigned char*>(packet->BodyPtr());
        // Assembles a little-endian number, starting at the highest byte: a body that begins 01 02
        // followed by six zero bytes gives 0x0201, shown as 513.
        for (int i = 7; i >= 0; --i) sequence = sequence << 8 | body[i];
        label->setText(QString::number(sequence));
    }
    // Not owned: the window deletes it as its child. Null until the window exists, and Receive
    // then only counts.
    QLabel* label = nullptr;
    uint64_t received = 0;
};

} // namespace

void RunTimerBenchmark()
{
    std::printf("GUI thread under a market feed of %d packets/s (main window with its status bar, offscreen):\n",
                kFeedRate);
    char scenario[128];
    // The stream carries the id that the quote module is registered for below, and its 64-byte
    // bodies are above the 8 bytes Receive needs.
    std::snprintf(scenario, sizeof scenario, "market stream 0x%04x rate %d body-size 64\n", unsigned(kStreamId),
                  kFeedRate);
    // Port 0 lets the system pick free ports; the actual ones are read back through sim.Port.
    test::TSimProcess sim({"--trade", "0", "--market", "0"}, std::string(scenario));
    // Both listeners are needed: the configuration below takes port 0 of the list for Trade and
    // port 1 for Market.
    if (!sim.Started() || sim.Listeners().size() != 2) {
        std::printf("  tradeshell-sim did not start (%s)\n", TRADESHELL_SIM);
        return;
    }

    // The mailbox and the boxes are installed globally, so they are declared outside the block.
    // Everything that may use them is destroyed at its end, before the setters at the bottom take
    // them back.
    TQtMailbox mailbox;
    SetMailbox(&mailbox);
    TSilentBoxes boxes;
    SetMessageBoxes(&boxes);
    {
        test::TTempDir dir;
        auto entry = [](const char* kind, const char* name, const char* shortName, uint16_t port) {
            return std::string("<S Kind=\"") + kind + "\" Name=\"" + name + "\" ShortName=\"" + shortName +
                   "\" ShowTray=\"True\" Main=\"True\"><Host IP=\"127.0.0.1\" Port=\"" + std::to_string(port) +
                   "\"/></S>";
        };
        // The Kind values are the names by which GetLink finds the links further down.
        dir.WriteGbk("Network.xml", "<Network>" + entry("Trade", "交易服务器", "交易", sim.Port(0)) +
                                        entry("Market", "行情服务器", "行情", sim.Port(1)) + "</Network>");
        dir.WriteGbk("Config.ini", "[System]\r\nScrollVisible=0\r\n");

        TMessageService messages{&mailbox};
        TModuleService modules(dir.Dir(), std::vector<std::string>{});
        TSkinService skins(dir.PathOf("Skins/"), dir.PathOf("Users/"));
        TMainWindowService mainWindowService(messages);
        modules.SetSkinService(&skins);
        modules.SetMessageService(&messages);
        modules.SetMainWindowService(&mainWindowService);
        // The network gets a pointer to the pool, and its links get the two modules. All three are
        // declared outside the network's block, so they outlive it.
        TPacketPool pool;
        TFramerModule framer;
        TQuoteModule quotes;
        {
            TNetworkService network(&pool);
            network.SetConfig(&modules.ConfigHolder());
            network.Load(dir.PathOf("Network.xml"), modules.ConfigHolder(), modules.DataStore());
            modules.SetNetworkService(&network);
            TNoPages pages;
            TMainStatusBar statusBar;
            // There are no pages here, so the status bar is always given an empty active page.
            statusBar.SetActivePageSource([] { return TActivePage{}; });
            {
                Tfrm_Main window(TMainWindowParams{modules, skins, &network, &pages, &statusBar, nullptr,
                                                   [](std::string_view) {}});
                // Created before show(), so the label becomes visible together with its parent
                // window.
                auto* label = new QLabel(&window);
                label->setObjectName("lb_BenchQuote");
                label->setGeometry(20, 60, 200, 24);
                quotes.label = label;
                window.show();
                QApplication::processEvents();

                // Both links must be up for a measurement. A failure on one does not end the loop,
                // so the other is still tried and its error printed as well.
                bool connected = true;
                for (const char* kind : {"Trade", "Market"}) {
                    TTCPService* link = network.GetLink(kind);
                    if (!link) {
                        connected = false;
                        continue;
                    }
                    // The framing and the receiver are registered before Connect, so they are in
                    // place when the first bytes of the stream arrive.
                    link->AddModule(framer.AsInterface());
                    if (std::string(kind) == "Market") link->RegisterProtocol(quotes.AsInterface(), kStreamId);
                    if (!link->Connect(true)) {
                        std::printf("  %s link did not connect: %s\n", kind, link->LastErrorText().c_str());
                        connected = false;
                    }
                }
                if (connected) {
                    TTimerLateness timer;
                    // Events are handled for a while before measuring starts, so that showing the
                    // window and connecting do not count as lateness.
                    RunEventsFor(kSettle);
                    // Packets of the settling time are subtracted: with 20 000 before and 220 000
                    // after 10 s the rate is 20 000 per second.
                    const uint64_t before = quotes.received;
                    timer.Measure(true);
                    const auto start = Clock::now();
                    RunEventsFor(kMeasured);
                    timer.Measure(false);
                    // The time that really passed is the divisor, because a busy event loop can
                    // overrun kMeasured.
                    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                    const double rate = double(quotes.received - before) / seconds;
                    timer.Stop();
                    const double p50 = Percentile(timer.LateMs(), 0.50);
                    const double p99 = Percentile(timer.LateMs(), 0.99);
                    std::printf("  packets delivered to the module: %.0f per second over %.1f s\n", rate, seconds);
                    std::printf("  10 ms timer lateness over %zu ticks: p50 %.3f ms, p99 %.3f ms, max %.3f ms   "
                                "(goal: p99 under 5 ms) %s\n",
                                timer.LateMs().size(), p50, p99, timer.Worst(), p99 < 5.0 ? "met" : "NOT met");
                }
                // Done while the window still stands: quotes.label is not reset when the window
                // deletes the label, so the links are closed and waiting events handled first.
                network.CloseAll();
                QApplication::processEvents();
            }
            // The network ended with the block above while modules lives on, so its pointer is
            // cleared.
            modules.SetNetworkService(nullptr);
        }
        // The silent boxes show nothing on screen, so the count is the only sign that the run
        // asked for any; at zero no line is printed.
        if (boxes.shown) std::printf("  (%d message boxes were asked for during the run)\n", boxes.shown);
    }
    SetMessageBoxes(nullptr);
    SetMailbox(nullptr);
}

} // namespace tradeshell::bench
